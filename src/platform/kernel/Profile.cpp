// Private profile (INI) files with the platform's rules: names matched without regard to
// case, blanks around names and values ignored, quoted values read without their quotes,
// CR, LF and CR LF alike as line ends, a UTF-8 byte-order mark skipped, every other line kept
// byte for byte on a write, and writes that replace the file whole.
//
// Every call reads the file afresh and works on views of its bytes: a file of millions of
// lines costs a scan, not a record per line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/ReplacementFile.h"
#include "kernel/WinKernel.h"

namespace {

std::mutex g_profileLock;  // serialises the read-modify-write of profile files in this process

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

enum class LineKind { Other, Section, Key };

// One line of the file as offsets into its bytes, with its names as views of them.
struct Line {
    size_t begin = 0;  // the line's first byte
    size_t end = 0;    // one past its last byte, before its ending
    size_t next = 0;   // the first byte of the next line (end when the line has no ending)
    LineKind kind = LineKind::Other;
    bool hasEquals = false;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed and unquoted

    bool hasEnding() const { return next > end; }
};

void classify(std::string_view text, Line& line) {
    std::string_view t = trim(text);
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        size_t close = t.find(']');
        line.kind = LineKind::Section;
        line.name = trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1));
        return;
    }
    size_t eq = t.find('=');
    line.kind = LineKind::Key;
    line.hasEquals = eq != std::string_view::npos;
    line.name = trim(t.substr(0, eq));
    std::string_view value = line.hasEquals ? trim(t.substr(eq + 1)) : std::string_view();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    line.value = value;
}

// The lines of a file's bytes that are not blank, one at a time: blank lines hold nothing
// that a lookup or a write needs, so runs of them are skipped at the speed of a byte scan.
class LineReader {
public:
    // A byte-order mark is no part of the first line; a write keeps it where it is.
    explicit LineReader(std::string_view bytes) : m_bytes(bytes), m_pos(firstLine(bytes)) {}

    static size_t firstLine(std::string_view bytes) {
        return bytes.substr(0, Utf8Mark.size()) == Utf8Mark ? Utf8Mark.size() : 0;
    }

    bool next(Line& line) {
        const char* p = m_bytes.data();
        const size_t n = m_bytes.size();
        size_t i = skipLineFeeds(m_pos), begin = i;
        for (; i < n; ++i) {
            char c = p[i];
            if (c == '\n' || c == '\r') {
                begin = skipLineFeeds(i + 1);  // each LF there ends another blank line
                i = begin - 1;
            } else if (!isBlank(c)) {
                break;
            }
        }
        if (i >= n) {
            m_pos = n;
            return false;
        }
        while (i < n && p[i] != '\n' && p[i] != '\r')
            ++i;
        line = Line();
        line.begin = begin;
        line.end = i;
        if (i < n)
            i += (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        line.next = m_pos = i;
        classify(m_bytes.substr(line.begin, line.end - line.begin), line);
        return true;
    }

private:
    // Past a run of LF bytes, eight at a time.
    size_t skipLineFeeds(size_t i) const {
        constexpr uint64_t Feeds = 0x0A0A0A0A0A0A0A0Aull;
        uint64_t word;
        while (i + sizeof word <= m_bytes.size()) {
            std::memcpy(&word, m_bytes.data() + i, sizeof word);
            if (word != Feeds)
                break;
            i += sizeof word;
        }
        while (i < m_bytes.size() && m_bytes[i] == '\n')
            ++i;
        return i;
    }

    std::string_view m_bytes;
    size_t m_pos;
};

// What a lookup or a write needs to know of the file about one section and one key.
struct Where {
    bool found = false;  // the section's header (the first one of that name)
    Line header;
    size_t sectionEnd = 0;  // the first byte of the next section's header, or the file's end
    bool keyFound = false;
    Line key;         // the first line of the key in the section
    Line lastFilled;  // the section's last line that is not blank (or its header)
};

// The file's first line ending, which lines that a write adds get.
std::string_view lineEndingOf(std::string_view bytes) {
    size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return "\n";
    return bytes.substr(at, bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1);
}

// Scans as far as the answer needs: to the key (when one is asked for) or the section's end.
Where locate(std::string_view bytes, std::string_view section,
             std::optional<std::string_view> key) {
    Where w;
    w.sectionEnd = bytes.size();
    bool inSection = false;
    LineReader reader(bytes);
    Line line;
    while (reader.next(line)) {
        if (line.kind == LineKind::Section) {
            if (inSection) {
                w.sectionEnd = line.begin;
                break;
            }
            if (sameName(line.name, section)) {
                w.found = inSection = true;
                w.header = w.lastFilled = line;
            }
        } else if (inSection) {
            w.lastFilled = line;
            if (key && line.kind == LineKind::Key && sameName(line.name, *key)) {
                w.keyFound = true;
                w.key = line;
                break;
            }
        }
    }
    return w;
}

// Copies a list of zero-terminated names followed by one more zero, cut as the platform
// cuts it: the result is size - 2 when the list did not fit.
DWORD copyList(const std::string& list, LPSTR buf, DWORD size) {
    if (list.size() + 1 <= size) {
        std::memcpy(buf, list.data(), list.size());
        buf[list.size()] = '\0';
        if (list.empty() && size > 1)
            buf[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, list.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

DWORD copyValue(std::string_view value, LPSTR buf, DWORD size) {
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    if (n)  // an empty view may have no data pointer at all
        std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

// The names of the sections (section NULL) or of the keys of a section that have a value:
// the platform lists no line without '='.
std::string listNames(std::string_view bytes, LPCSTR section) {
    std::string list;
    bool inSection = false, done = false;
    LineReader reader(bytes);
    Line line;
    while (!done && reader.next(line)) {
        bool listed = false;
        if (!section) {
            listed = line.kind == LineKind::Section;
        } else if (line.kind == LineKind::Section) {
            done = inSection;
            inSection = inSection || sameName(line.name, section);
        } else {
            listed = inSection && line.kind == LineKind::Key && line.hasEquals;
        }
        if (listed) {
            list.append(line.name);
            list.push_back('\0');
        }
    }
    return list;
}

enum class ReadResult { Read, Missing, Failed };

// The file's bytes; Missing for no file (or not a regular file, which holds no profile).
ReadResult readWholeFile(const char* path, std::string* bytes) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Missing;
    }
    bytes->resize(size_t(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == bytes->size())
            bytes->resize(done + 65536);  // the file grew
        ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            bytes->resize(done);
            return n == 0 ? ReadResult::Read : ReadResult::Failed;
        }
        done += size_t(n);
    }
}

bool hasLineBreak(LPCSTR text) {
    return text && std::strpbrk(text, "\r\n") != nullptr;
}

// A write as one splice of the file's bytes: [from, to) becomes text.
struct Splice {
    size_t from = 0;
    size_t to = 0;
    std::string text;

    bool changes(std::string_view bytes) const { return bytes.substr(from, to - from) != text; }
};

Splice planWrite(std::string_view bytes, std::string_view section, LPCSTR key, LPCSTR value) {
    std::string_view keyName = key ? trim(key) : std::string_view();
    Where w = locate(bytes, section, key ? std::optional(keyName) : std::nullopt);
    if (!key) {  // delete the whole section
        return w.found ? Splice{w.header.begin, w.sectionEnd, ""} : Splice();
    }
    if (!value) {  // delete the key
        return w.keyFound ? Splice{w.key.begin, w.key.next, ""} : Splice();
    }
    std::string eol(lineEndingOf(bytes));
    if (w.keyFound) {  // replaced in place, with the stored spelling of the name
        return Splice{w.key.begin, w.key.end, std::string(w.key.name) + "=" + value};
    }
    Splice add;
    if (!w.found) {
        add.from = bytes.size();
        // A last line without an ending gets one first.
        if (bytes.size() > LineReader::firstLine(bytes) && bytes.back() != '\n' &&
            bytes.back() != '\r')
            add.text = eol;
        add.text += "[" + std::string(section) + "]" + eol;
    } else {
        // After the section's last line that is not blank, so blank lines before the next
        // section stay where they are.
        add.from = w.lastFilled.next;
        if (!w.lastFilled.hasEnding())
            add.text = eol;
    }
    add.to = add.from;
    add.text += std::string(keyName) + "=" + value + eol;
    return add;
}

// Writes the file's bytes with the splice made, straight from the bytes read.
bool writeSpliced(const char* path, std::string_view bytes, const Splice& splice) {
    kernel::ReplacementFile file(path, 0644);
    return file.isOpen() && file.write(bytes.data(), splice.from) &&
           file.write(splice.text.data(), splice.text.size()) &&
           file.write(bytes.data() + splice.to, bytes.size() - splice.to) && file.commit();
}

// One buffer for the bytes of the file being read, kept between calls (guarded by
// g_profileLock): a large file then costs a read, not fresh memory, on every call.
std::string& fileBuffer() {
    static std::string* bytes = new std::string;
    return *bytes;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size,
                               LPCSTR file) {
    if (!buf || size == 0)
        return 0;
    std::string_view defaultText = def ? trim(def) : std::string_view();
    std::lock_guard<std::mutex> guard(g_profileLock);
    std::string& bytes = fileBuffer();
    if (!file || readWholeFile(file, &bytes) != ReadResult::Read)
        bytes.clear();
    if (!section || !key)
        return copyList(listNames(bytes, section), buf, size);
    Where w = locate(bytes, section, trim(key));
    if (!w.keyFound) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copyValue(defaultText, buf, size);
    }
    return copyValue(w.key.value, buf, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, file) == 0) {
        return static_cast<UINT>(def);
    }
    return static_cast<UINT>(std::strtol(text, nullptr, 10));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section) {  // as the platform reports it
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // A line break would let a name or value add lines of its own to the file.
    if (!file || !*file || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_profileLock);
    std::string& bytes = fileBuffer();
    ReadResult read = readWholeFile(file, &bytes);
    if (read == ReadResult::Failed) {  // a file that cannot be read is not written over
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (read == ReadResult::Missing)
        bytes.clear();
    Splice splice = planWrite(bytes, trim(section), key, value);
    if (read == ReadResult::Read && !splice.changes(bytes))
        return TRUE;
    return writeSpliced(file, bytes, splice) ? TRUE : FALSE;
}
