// Conversion between UTF-16 and the ANSI code page, which is UTF-8 on this platform.
#include <cstring>
#include <string>

#include "kernel/WinKernel.h"

namespace {

bool knownCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s (n bytes left); returns its length, 0 when invalid.
int decodeUtf8(const unsigned char* s, int n, char32_t& c) {
    if (s[0] < 0x80) {
        c = s[0];
        return 1;
    }
    int length;
    char32_t min;
    if ((s[0] & 0xE0) == 0xC0) {
        length = 2;
        c = s[0] & 0x1F;
        min = 0x80;
    } else if ((s[0] & 0xF0) == 0xE0) {
        length = 3;
        c = s[0] & 0x0F;
        min = 0x800;
    } else if ((s[0] & 0xF8) == 0xF0) {
        length = 4;
        c = s[0] & 0x07;
        min = 0x10000;
    } else
        return 0;
    if (length > n)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (s[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

template <typename Unit>
int finish(const std::basic_string<Unit>& out, Unit* dest, int capacity) {
    if (capacity == 0)
        return static_cast<int>(out.size());
    if (!dest || static_cast<size_t>(capacity) < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dest, out.data(), out.size() * sizeof(Unit));
    return static_cast<int>(out.size());
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWide, LPSTR multi,
                        int cbMulti, LPCSTR defaultChar, BOOL* usedDefault) {
    if (usedDefault)
        *usedDefault = FALSE;
    if (!knownCodePage(codePage) || !wide || cchWide == 0 || cbMulti < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cchWide < 0) {
        cchWide = 0;
        while (wide[cchWide])
            ++cchWide;
        ++cchWide;  // the terminator is converted too
    }
    std::string out;
    for (int i = 0; i < cchWide; ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < cchWide && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        appendUtf8(out, c);
    }
    return finish(out, multi, cbMulti);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int cbMulti, LPWSTR wide,
                        int cchWide) {
    if (!knownCodePage(codePage) || !multi || cbMulti == 0 || cchWide < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (cbMulti < 0)
        cbMulti = static_cast<int>(std::strlen(multi)) + 1;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(multi);
    std::u16string out;
    for (int i = 0; i < cbMulti;) {
        char32_t c;
        int length = decodeUtf8(s + i, cbMulti - i, c);
        if (length == 0) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            c = 0xFFFD;
            length = 1;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return finish(out, wide, cchWide);
}
