// The program's icon and logo, drawn once at start-up instead of being read from files.
#pragma once

#include <cstdint>
#include <vector>

// The icon at size x size, 0xAARRGGBB, top row first.
std::vector<uint32_t> drawIcon(int size);
// The logo at width x height, 0x00RRGGBB, top row first.
std::vector<uint32_t> drawLogo(int width, int height);
