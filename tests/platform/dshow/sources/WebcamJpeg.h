// Motion-JPEG frames as a UVC webcam sends them, made from B,G,R pictures, for the scripted
// device's streams and the decode benchmark.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel/WinTypes.h"

// Which Huffman tables a frame is coded with: the standard ones, written into the frame;
// tables made for the picture; or the standard ones left out, as UVC webcams send them.
enum class HuffmanTables { Standard, Optimised, Omitted };

// A baseline JPEG (4:2:2, quality 85) of a top-down B,G,R picture whose rows are stride
// bytes apart.
std::vector<BYTE> webcamJpeg(const BYTE* bgr, int width, int height, size_t stride,
                             HuffmanTables tables = HuffmanTables::Standard);
