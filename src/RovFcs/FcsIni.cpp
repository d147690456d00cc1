// The parameter file: four areas and the DFS divisor in section "FOCUS_PARAMETER", through the
// platform's profile calls. Values use the program's INI formats ("%d", "%d %d %d %d"); a
// missing value or the marker "000" means the default. No value is cached.
#include <climits>
#include <cstdio>
#include <cstring>

#include "FcsCore.h"
#include "RovUtil/IniValues.h"
#include "kernel/WinKernel.h"

namespace {

const char kIniName[] = "/RovFcs.ini";
const char kSection[] = "FOCUS_PARAMETER";
const char kDefaultMarker[] = "000";
const DWORD kValueBuffer = 100;

struct AreaKey {
    const char* key;
    RECT CFcsCore::*area;
};

// Read and written in this order.
const AreaKey kAreaKeys[] = {
    {"MTF_Area_Black", &CFcsCore::blackArea},
    {"MTF_Area_White", &CFcsCore::whiteArea},
    {"MTF_Area_Search", &CFcsCore::searchArea},
    {"DFS_Area_Search", &CFcsCore::dfsArea},
};
const char kNormalizeKey[] = "DFS_NormalizeValue";

// The stored text, or nullptr when the value counts as missing.
const char* lookUp(const char* path, const char* key, char (&buf)[kValueBuffer]) {
    GetPrivateProfileStringA(kSection, key, kDefaultMarker, buf, kValueBuffer, path);
    return std::strcmp(buf, kDefaultMarker) == 0 ? nullptr : buf;
}

int readInt(const char* path, const char* key, int def) {
    char buf[kValueBuffer];
    const char* p = lookUp(path, key, buf);
    int value;
    return p && rovutil::parseIniInt(p, value) ? value : def;
}

// Four integers; a value with fewer gives def whole.
RECT readRect(const char* path, const char* key, const RECT& def) {
    char buf[kValueBuffer];
    const char* p = lookUp(path, key, buf);
    if (!p)
        return def;
    int v[4];
    for (int& field : v) {
        if (!rovutil::parseIniInt(p, field))
            return def;
    }
    return RECT{v[0], v[1], v[2], v[3]};
}

}  // namespace

void CFcsCore::ReadIni() {
    // A current directory whose path cannot be had, or leaves no room for the file name,
    // leaves the path empty: the defaults apply and nothing is written at the end, rather
    // than a file under a cut-off name.
    iniPath[0] = '\0';
    iniPathError = ERROR_SUCCESS;
    const DWORD length = GetFullPathNameA(".", sizeof iniPath, iniPath, nullptr);
    if (length == 0 || length + sizeof kIniName > sizeof iniPath) {
        iniPath[0] = '\0';
        iniPathError = length == 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
    } else {
        std::memcpy(iniPath + length, kIniName, sizeof kIniName);
    }

    const RECT defaultArea = {0, 0, 100, 100};
    for (const AreaKey& entry : kAreaKeys)
        this->*entry.area = readRect(iniPath, entry.key, defaultArea);
    normalizeValue = readInt(iniPath, kNormalizeKey, 3000);
}

DWORD CFcsCore::WriteIni() {
    if (iniPath[0] == '\0')
        return iniPathError;
    DWORD error = ERROR_SUCCESS;
    auto write = [&](const char* key, const char* text) {
        if (!WritePrivateProfileStringA(kSection, key, text, iniPath) && error == ERROR_SUCCESS)
            error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_ACCESS_DENIED;
    };
    char text[500];
    for (const AreaKey& entry : kAreaKeys) {
        const RECT& area = this->*entry.area;
        std::snprintf(text, sizeof text, "%d %d %d %d", area.left, area.top, area.right,
                      area.bottom);
        write(entry.key, text);
    }
    std::snprintf(text, sizeof text, "%d", normalizeValue);
    write(kNormalizeKey, text);
    return error;
}
