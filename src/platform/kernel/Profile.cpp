// Private profile (INI) files with the platform's rules: names matched without regard to
// case, blanks around names and values ignored, quoted values read without their quotes,
// every other line kept byte for byte on a write, and writes that replace the file whole.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/ReplacementFile.h"
#include "kernel/WinKernel.h"

namespace {

std::mutex g_profileLock;  // serialises the read-modify-write of profile files in this process

enum class LineKind { Other, Section, Key };

struct Line {
    std::string text;   // the line without its ending
    std::string ending; // "\n", "\r\n" or "" for a last line without one
    LineKind kind = LineKind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed and unquoted
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void classify(Line& line) {
    std::string_view t = trim(line.text);
    if (t.empty() || t.front() == ';') return;
    if (t.front() == '[') {
        size_t close = t.find(']');
        line.kind = LineKind::Section;
        line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)));
        return;
    }
    size_t eq = t.find('=');
    line.kind = LineKind::Key;
    line.name = std::string(trim(t.substr(0, eq)));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    line.value = std::string(value);
}

Line makeLine(std::string text, const std::string& ending) {
    Line line;
    line.text = std::move(text);
    line.ending = ending;
    classify(line);
    return line;
}

std::optional<std::string> readWholeFile(const char* path) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Line> parse(const std::string& content) {
    std::vector<Line> lines;
    size_t i = 0;
    while (i < content.size()) {
        size_t nl = content.find('\n', i);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(i);
            i = content.size();
        } else {
            size_t end = nl;
            if (end > i && content[end - 1] == '\r') --end;
            line.text = content.substr(i, end - i);
            line.ending = content.substr(end, nl + 1 - end);
            i = nl + 1;
        }
        classify(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Index of the first line of the named section's header, or npos.
size_t findSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && sameName(lines[i].name, section)) return i;
    }
    return std::string::npos;
}

// One past the last line that belongs to the section whose header is at index header.
size_t sectionEnd(const std::vector<Line>& lines, size_t header) {
    size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

size_t findKey(const std::vector<Line>& lines, size_t header, std::string_view key) {
    size_t end = sectionEnd(lines, header);
    for (size_t i = header + 1; i < end; ++i) {
        if (lines[i].kind == LineKind::Key && sameName(lines[i].name, key)) return i;
    }
    return std::string::npos;
}

// Copies a list of zero-terminated names followed by one more zero, cut as the platform
// cuts it: the result is size - 2 when the list did not fit.
DWORD copyList(const std::vector<std::string>& names, LPSTR buf, DWORD size) {
    std::string list;
    for (const std::string& name : names) list += name + '\0';
    if (list.size() + 1 <= size) {
        std::memcpy(buf, list.data(), list.size());
        buf[list.size()] = '\0';
        if (list.empty() && size > 1) buf[1] = '\0';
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
    std::memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

std::string lineEndingOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) return line.ending;
    }
    return "\n";
}

bool hasLineBreak(LPCSTR text) { return text && std::strpbrk(text, "\r\n") != nullptr; }

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD size,
                               LPCSTR file) {
    if (!buf || size == 0) return 0;
    std::string_view defaultText = def ? trim(def) : std::string_view();
    std::lock_guard<std::mutex> guard(g_profileLock);
    std::optional<std::string> content = file ? readWholeFile(file) : std::nullopt;
    std::vector<Line> lines = content ? parse(*content) : std::vector<Line>();
    if (!section) {
        std::vector<std::string> names;
        for (const Line& line : lines) {
            if (line.kind == LineKind::Section) names.push_back(line.name);
        }
        return copyList(names, buf, size);
    }
    size_t header = findSection(lines, section);
    if (!key) {
        std::vector<std::string> names;
        if (header != std::string::npos) {
            size_t end = sectionEnd(lines, header);
            for (size_t i = header + 1; i < end; ++i) {
                if (lines[i].kind == LineKind::Key) names.push_back(lines[i].name);
            }
        }
        return copyList(names, buf, size);
    }
    size_t at = header == std::string::npos ? header : findKey(lines, header, trim(key));
    if (at == std::string::npos) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return copyValue(defaultText, buf, size);
    }
    return copyValue(lines[at].value, buf, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
    char text[64];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof text, file) == 0) {
        return static_cast<UINT>(def);
    }
    return static_cast<UINT>(std::strtol(text, nullptr, 10));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    // A line break would let a name or value add lines of its own to the file.
    if (!section || !file || !*file || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_profileLock);
    std::optional<std::string> content = readWholeFile(file);
    std::vector<Line> lines = content ? parse(*content) : std::vector<Line>();
    std::string eol = lineEndingOf(lines);
    std::string_view sectionName = trim(section);
    size_t header = findSection(lines, sectionName);

    if (!key) {  // delete the whole section
        if (header == std::string::npos) return TRUE;
        lines.erase(lines.begin() + header, lines.begin() + sectionEnd(lines, header));
    } else if (!value) {  // delete the key
        size_t at = header == std::string::npos ? header : findKey(lines, header, trim(key));
        if (at == std::string::npos) return TRUE;
        lines.erase(lines.begin() + at);
    } else {
        std::string_view keyName = trim(key);
        if (header == std::string::npos) {
            if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = eol;
            lines.push_back(makeLine("[" + std::string(sectionName) + "]", eol));
            lines.push_back(makeLine(std::string(keyName) + "=" + value, eol));
        } else if (size_t at = findKey(lines, header, keyName); at != std::string::npos) {
            lines[at].text = lines[at].name + "=" + value;
        } else {
            // After the section's last non-blank line, so blank lines before the next
            // section stay where they are.
            size_t insert = header + 1;
            size_t end = sectionEnd(lines, header);
            for (size_t i = header + 1; i < end; ++i) {
                if (!trim(lines[i].text).empty()) insert = i + 1;
            }
            if (lines[insert - 1].ending.empty()) lines[insert - 1].ending = eol;
            lines.insert(lines.begin() + insert, makeLine(std::string(keyName) + "=" + value, eol));
        }
    }

    std::string out;
    for (const Line& line : lines) out += line.text + line.ending;
    if (content && out == *content) return TRUE;
    return kernel::replaceFileContent(file, out.data(), out.size(), 0644) ? TRUE : FALSE;
}
