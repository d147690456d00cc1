// Profile (INI) files of any content through the get, list and write calls. A write of a plain
// section, key and value must read back, leave every other key's value, and change the file
// in one place only: one run of bytes holding no line break replaced by another. A delete
// only removes one run of bytes.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "ScratchFolder.h"
#include "kernel/WinKernel.h"

namespace {

constexpr size_t MaxNames = 64;  // sections and keys read back per input

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
}

// A get into a buffer of exactly size bytes (so that a write past it is caught); the text
// and the count returned, checked against the buffer.
std::string get(const char* section, const char* key, const char* def, size_t size,
                const std::string& path, bool isList) {
    std::vector<char> buf(size);
    const DWORD n =
        GetPrivateProfileStringA(section, key, def, buf.data(), DWORD(size), path.c_str());
    if (size == 0) {
        FUZZ_CHECK(n == 0);
        return {};
    }
    FUZZ_CHECK(n < size);
    FUZZ_CHECK(buf[n] == '\0');
    // A list ends in two zeros: its last name's and its own, or two after a cut name.
    if (isList && size >= 2)
        FUZZ_CHECK(n == 0 ? buf[1] == '\0'
                          : buf[n - 1] == '\0' || (n + 1 < size && buf[n + 1] == '\0'));
    return std::string(buf.data(), n);
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < list.size() && names.size() < MaxNames) {
        size_t end = list.find('\0', start);
        if (end == std::string::npos)
            end = list.size();
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Names match without regard to case or blanks around them.
bool sameName(std::string_view a, std::string_view b) {
    a = trimBlanks(a);
    b = trimBlanks(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Printable ASCII without blanks at either end: what every reader takes as it was written.
bool plainText(const std::string& s) {
    if (!s.empty() && (s.front() == ' ' || s.back() == ' '))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}
bool plainSection(const std::string& s) {
    return !s.empty() && plainText(s) && s.find(']') == s.npos;
}
bool plainKey(const std::string& s) {
    return !s.empty() && plainText(s) && s.find('=') == s.npos && s.front() != '[' &&
           s.front() != ';';
}
bool plainValue(const std::string& s) {
    return plainText(s) && (s.empty() || (s.front() != '"' && s.front() != '\''));
}

// The bytes of before and after that differ: after = prefix + added + suffix and
// before = prefix + removed + suffix, with the longest common prefix and suffix.
struct Change {
    std::string_view removed, added;
};
Change changeBetween(std::string_view before, std::string_view after) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return {before.substr(prefix, before.size() - prefix - suffix),
            after.substr(prefix, after.size() - prefix - suffix)};
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != s.npos;
}

struct Entry {
    std::string section, key, value;
};

// Every value of the file that the listing calls reach.
std::vector<Entry> readEntries(const std::string& path, size_t listSize) {
    std::vector<Entry> entries;
    for (const std::string& section :
         splitList(get(nullptr, nullptr, nullptr, listSize, path, true))) {
        for (const std::string& key :
             splitList(get(section.c_str(), nullptr, nullptr, listSize, path, true))) {
            if (entries.size() == MaxNames)
                return entries;
            std::string value = get(section.c_str(), key.c_str(), "\x01", listSize, path, false);
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, path.c_str());
            entries.push_back({section, key, std::move(value)});
        }
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const size_t smallSize = in.byte() % 8;
    const std::string section = in.text(64), key = in.text(64), value = in.text(256);
    const std::string_view content = in.rest();

    static const std::string path = std::string(scratchFolder()) + "/fuzz.ini";
    writeFile(path, content);
    // Room for any list the file can give: every name ends in one zero, the list in another.
    const size_t listSize = content.size() + 2;

    // Lists and values cut to a small buffer stay within it and terminated.
    get(nullptr, nullptr, nullptr, smallSize, path, true);
    get(section.c_str(), nullptr, nullptr, smallSize, path, true);
    get(section.c_str(), key.c_str(), value.c_str(), smallSize, path, false);
    GetPrivateProfileIntA(section.c_str(), key.c_str(), 0, path.c_str());

    const std::vector<Entry> before = readEntries(path, listSize);
    const std::string old = readFile(path);
    const bool plain = plainSection(section) && plainKey(key) && plainValue(value);

    switch (mode % 4) {
    case 0: {  // set a value
        const BOOL ok =
            WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
        if (!plain)
            break;
        FUZZ_CHECK(ok);
        FUZZ_CHECK(get(section.c_str(), key.c_str(), "\x01", value.size() + 2, path, false) ==
                   value);
        const Change change = changeBetween(old, readFile(path));
        FUZZ_CHECK(!hasLineBreak(change.removed));
        const size_t newListSize = listSize + section.size() + key.size() + value.size() + 8;
        for (const Entry& e : before) {
            if (sameName(e.section, section) && sameName(e.key, key))
                continue;
            FUZZ_CHECK(get(e.section.c_str(), e.key.c_str(), "\x01", newListSize, path, false) ==
                       e.value);
        }
        break;
    }
    case 1: {  // delete a key
        WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, path.c_str());
        FUZZ_CHECK(changeBetween(old, readFile(path)).added.empty());
        break;
    }
    case 2: {  // delete a section
        WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, path.c_str());
        FUZZ_CHECK(changeBetween(old, readFile(path)).added.empty());
        break;
    }
    default: {  // no section: refused, the file untouched
        FUZZ_CHECK(!WritePrivateProfileStringA(nullptr, key.c_str(), value.c_str(), path.c_str()));
        FUZZ_CHECK(readFile(path) == old);
        break;
    }
    }
    readEntries(path, listSize + section.size() + key.size() + value.size() + 8);
    return 0;
}
