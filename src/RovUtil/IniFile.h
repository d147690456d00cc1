// INI accessor: one file and one section; integers and four-integer records in the system's
// line formats ("%d", "%d %d %d %d"), with "000" as the default marker. No value is cached.
#pragma once

#include "kernel/WinKernel.h"

class CIniFile {
public:
    CIniFile();
    ~CIniFile();

    // Paths and names longer than 259 characters are cut to 259.
    void SetFile(const char* path);
    void SetSection(const char* name);

    // 1 when read; 0 when defaulted. *out is always written.
    int GetInt(const char* key, int* out, int def);
    // 1 when four integers were read into *out; 0 leaves *out untouched.
    int TryGetRect(const char* key, RECT* out);
    // As TryGetRect, but a failed read copies *def into *out.
    int GetRect(const char* key, RECT* out, const RECT* def);
    BOOL WriteInt(const char* key, int value);
    BOOL WriteRect(const char* key, const RECT* rect);

    char section[261];
    char filePath[260];
};
