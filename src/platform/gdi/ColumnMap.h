// Which source pixel each destination column of a blit reads, prepared once per call so
// that each row is read without divisions.
#pragma once

#include <cstdint>
#include <vector>

#include "PixelSource.h"

namespace gdi {

// Up to sixteen destination columns read from one window of at most 128 source bytes with
// one byte permutation (24-bit sources on processors that have it).
struct alignas(64) ColumnGroup {
    uint8_t index[64];  // for each column, the window bytes of its blue, green and red
    int32_t base;       // the window's first byte in the row
    int32_t columns;    // 1 to 16
    uint64_t maskLow;   // window bytes 0..63 to load
    uint64_t maskHigh;  // window bytes 64..127 to load
};

struct ColumnMap {
    std::vector<int32_t> offsets;     // byte offset in a row (bit or nibble index below 8 bits)
    std::vector<ColumnGroup> groups;  // covering the first groupedColumns columns
    int groupedColumns = 0;
};

// columns: the source x of each destination column, all inside the source.
ColumnMap buildColumnMap(const PixelSource& src, const std::vector<int64_t>& columns);
// Reads columns k .. k + count - 1 of the map from one source row into out (0x00RRGGBB).
// next, when not null, is the source row read after this one: its bytes are prefetched, as
// the processor does not follow the jump from row to row by itself.
void gatherRow(const PixelSource& src, const ColumnMap& map, const uint8_t* row, int k, int count,
               uint32_t* out, const uint8_t* next = nullptr);

// The byte-permutation path, when the processor has it.
bool hasVectorGather();
void gatherGroups24(const uint8_t* row, const uint8_t* next, const ColumnGroup* groups, int count,
                    uint32_t* out);

}  // namespace gdi
