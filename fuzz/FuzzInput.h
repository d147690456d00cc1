// Reads the bytes of a fuzz input as the arguments of the calls under test. Reads past the
// end give zeros, so every input, however short, is a whole run.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Stops the run, as a crash would, when an invariant of the code under test does not hold.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    size_t remaining() const { return m_size - m_pos; }

    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Little-endian; each byte read in its own statement, so the order is the input's.
    uint16_t u16() {
        const uint16_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    int32_t i32() { return int32_t(u32()); }

    // A coordinate or size: mostly small, at times one of the int range's edges or any value.
    int32_t coordinate() {
        static const int32_t edges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX};
        const uint8_t kind = byte();
        if (kind < 0xC0)
            return int8_t(byte());
        if (kind < 0xE0)
            return edges[kind % (sizeof edges / sizeof edges[0])];
        return i32();
    }

    // Up to maxLength bytes ending at the next zero byte (which is consumed).
    std::string text(size_t maxLength) {
        std::string out;
        while (!empty() && out.size() < maxLength) {
            const uint8_t c = byte();
            if (c == 0)
                break;
            out.push_back(char(c));
        }
        return out;
    }

    // The next count bytes (fewer at the end).
    std::string_view bytes(size_t count) {
        const size_t n = count < remaining() ? count : remaining();
        std::string_view out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    std::string_view rest() { return bytes(remaining()); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
