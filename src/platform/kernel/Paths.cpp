// Paths, the current directory and the module path. Paths use '/'.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/WinKernel.h"

namespace {

std::string currentDirectory() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// Resolves "." and ".." and repeated separators without touching the file system.
std::string normalize(const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    if (out.empty())
        return std::string(1, '/');
    if (path.back() == '/')
        out += '/';
    return out;
}

// Copies text into buf by the platform's rule: the length on success, the size needed
// (terminator included) when the buffer is too small.
DWORD copyResult(const std::string& text, DWORD size, LPSTR buf) {
    if (text.size() + 1 > size || !buf)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool copyPart(char* out, size_t size, const char* from, size_t length) {
    if (!out)
        return size == 0;
    if (length + 1 > size)
        return false;
    std::memcpy(out, from, length);
    out[length] = '\0';
    return true;
}

}  // namespace

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buf, LPSTR* filePart) {
    if (filePart)
        *filePart = nullptr;
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string path = name;
    if (path[0] != '/') {
        std::string cwd = currentDirectory();
        if (cwd.empty())
            return 0;
        path = cwd + "/" + path;
    }
    std::string full = normalize(path);
    DWORD result = copyResult(full, size, buf);
    if (result == full.size() && filePart && full.back() != '/') {
        *filePart = buf + full.rfind('/') + 1;
    }
    return result;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buf) {
    std::string cwd = currentDirectory();
    if (cwd.empty())
        return 0;
    return copyResult(cwd, size, buf);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path || ::chdir(path) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size) {
    if (!buf || size == 0)
        return 0;
    std::vector<char> path(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n < 0 || module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    DWORD length = static_cast<DWORD>(n);
    if (length >= size) {
        // The platform cuts the path and still terminates it.
        std::memcpy(buf, path.data(), size - 1);
        buf[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buf, path.data(), length);
    buf[length] = '\0';
    return length;
}

errno_t _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize,
                     char* fname, size_t fnameSize, char* ext, size_t extSize) {
    auto clear = [&] {
        if (drive && driveSize)
            *drive = '\0';
        if (dir && dirSize)
            *dir = '\0';
        if (fname && fnameSize)
            *fname = '\0';
        if (ext && extSize)
            *ext = '\0';
    };
    bool badPair = (!drive != !driveSize) || (!dir != !dirSize) || (!fname != !fnameSize) ||
                   (!ext != !extSize);
    if (!path || badPair) {
        clear();
        return EINVAL;
    }
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const char* nameEnd = dot ? dot : name + std::strlen(name);
    bool fits = copyPart(drive, driveSize, "", 0) &&
                copyPart(dir, dirSize, path, static_cast<size_t>(name - path)) &&
                copyPart(fname, fnameSize, name, static_cast<size_t>(nameEnd - name)) &&
                copyPart(ext, extSize, nameEnd, std::strlen(nameEnd));
    if (!fits) {
        clear();
        return ERANGE;
    }
    return 0;
}
