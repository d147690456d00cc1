// The INI accessor and the flat interface over the library's static instance.
#include "IniFile.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "RovUtil/IniValues.h"
#include "RovUtil/RovUtil.h"

namespace {

const char kDefaultMarker[] = "000";
const DWORD kValueBuffer = 100;

// Copies at most size - 1 characters and always terminates.
void copyBounded(char* dest, size_t size, const char* src) {
    if (!src)
        src = "";
    size_t n = std::strlen(src);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

// The library's one instance; constructed before any static object of the application.
CIniFile g_iniFile __attribute__((init_priority(101)));

}  // namespace

CIniFile::CIniFile() {
    // Undefined until set on the platform; empty here so that a premature read is harmless.
    section[0] = '\0';
    filePath[0] = '\0';
}

CIniFile::~CIniFile() = default;

void CIniFile::SetFile(const char* path) {
    copyBounded(filePath, sizeof filePath, path);
}

void CIniFile::SetSection(const char* name) {
    copyBounded(section, 260, name);
}

namespace {

// The stored text, or nullptr when the value counts as missing.
const char* lookUp(const CIniFile& ini, const char* key, char (&buf)[kValueBuffer]) {
    GetPrivateProfileStringA(ini.section, key, kDefaultMarker, buf, kValueBuffer, ini.filePath);
    return std::strcmp(buf, kDefaultMarker) == 0 ? nullptr : buf;
}

}  // namespace

int CIniFile::GetInt(const char* key, int* out, int def) {
    char buf[kValueBuffer];
    const char* p = lookUp(*this, key, buf);
    int value;
    if (p && rovutil::parseIniInt(p, value)) {
        *out = value;
        return 1;
    }
    *out = def;
    return 0;
}

int CIniFile::TryGetRect(const char* key, RECT* out) {
    char buf[kValueBuffer];
    const char* p = lookUp(*this, key, buf);
    if (!p)
        return 0;
    int v[4];
    for (int& field : v) {
        if (!rovutil::parseIniInt(p, field))
            return 0;
    }
    *out = RECT{v[0], v[1], v[2], v[3]};
    return 1;
}

int CIniFile::GetRect(const char* key, RECT* out, const RECT* def) {
    int result = TryGetRect(key, out);
    if (!result)
        *out = *def;
    return result;
}

BOOL CIniFile::WriteInt(const char* key, int value) {
    char text[500];
    std::snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileStringA(section, key, text, filePath) ? 1 : 0;
}

BOOL CIniFile::WriteRect(const char* key, const RECT* rect) {
    char text[500];
    std::snprintf(text, sizeof text, "%d %d %d %d", rect->left, rect->top, rect->right,
                  rect->bottom);
    return WritePrivateProfileStringA(section, key, text, filePath) ? 1 : 0;
}

void RovUtilIniSetFile(const char* path) {
    g_iniFile.SetFile(path);
}
void RovUtilIniSetSection(const char* name) {
    g_iniFile.SetSection(name);
}
int RovUtilIniGetInt(const char* key, int* out, int def) {
    return g_iniFile.GetInt(key, out, def);
}
BOOL RovUtilIniWriteInt(const char* key, int value) {
    return g_iniFile.WriteInt(key, value);
}
int RovUtilIniGetRect(const char* key, RECT* out, const RECT* def) {
    return g_iniFile.GetRect(key, out, def);
}
BOOL RovUtilIniWriteRect(const char* key, const RECT* rect) {
    return g_iniFile.WriteRect(key, rect);
}
