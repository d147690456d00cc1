/*
 * Reads one decimal integer from INI text; the rectangle reader calls it once per field on one
 * advancing pointer.
 */
#include "RovUtil/IniValues.h"

#include <climits>

namespace rovutil {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Skips whitespace and one sign, then requires a digit. Out-of-range values saturate, so
// "-2147483649" gives INT_MIN. p moves past the digits only on success.
bool parseIniInt(const char*& p, int& out) {
    const char* s = p;
    while (isSpace(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (*s < '0' || *s > '9')
        return false;
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*s - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<int>(value);
    p = s;
    return true;
}

}  // namespace rovutil
