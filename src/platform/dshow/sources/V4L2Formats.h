// What a V4L2 capture node offers as 24-bit B,G,R frames (through libv4l2's conversion).
#pragma once

#include <string>
#include <vector>

#include "V4L2Device.h"
#include "dshow/CaptureSource.h"

namespace v4l2 {

constexpr LONGLONG DefaultInterval = 333333;

// True when the node offers BGR24 made from a colour format of its own: metadata-only and
// monochrome (infrared, depth) nodes are not.
bool offersColour(V4L2Device& device, int fd);

// True when the node itself (not libv4l2's conversion) offers pixelformat.
bool offersNatively(V4L2Device& device, int fd, unsigned pixelformat);

// The sizes offered as BGR24, each with its fastest frame interval. Stepwise and continuous
// ranges give the common sizes from 320 x 240 to 1920 x 1080 that fall on their steps, and
// current (when it is in the range and not listed already).
std::vector<CaptureFormat> enumerateFormats(V4L2Device& device, int fd, const CaptureFormat& current);

// 100-ns units of a V4L2 time per frame; DefaultInterval for a zero fraction.
LONGLONG intervalOf(unsigned numerator, unsigned denominator);

}  // namespace v4l2
