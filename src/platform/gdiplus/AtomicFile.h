// Replacing a file only once its new content is completely on disk.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gdiplus_impl {

// Writes bytes to a new file beside path, flushes it and renames it over path. On any
// failure the temporary file is removed, path is left as it was, and Win32Error is returned.
Gdiplus::Status replaceFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gdiplus_impl
