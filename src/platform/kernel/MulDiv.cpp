// Integer scaling with the platform's rounding.
#include <cstdint>

#include "kernel/WinKernel.h"

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // Rounds half away from zero, as the platform does.
    const int64_t product = int64_t(number) * numerator;
    int64_t q = product / denominator, r = product % denominator;
    if (2 * (r < 0 ? -r : r) >= (denominator < 0 ? -int64_t(denominator) : denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return int(q);
}
