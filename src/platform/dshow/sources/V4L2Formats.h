// What a V4L2 capture node offers as 24-bit B,G,R frames (through libv4l2's conversion).
#pragma once

#include <string>
#include <vector>

#include "V4L2Device.h"
#include "dshow/CaptureSource.h"

namespace dshow::sources {

// True when the node offers BGR24 made from a colour format of its own, or only libv4l2's
// conversions: metadata-only and monochrome (infrared, depth) nodes are not.
bool offersColour(V4L2Device& device, int fd);

// One offered size with the native format that streams it.
struct Offer {
    // As the stream delivers it, with the fastest interval listed for it: 0 when the device
    // names none (lists none, or its listing failed); the rate is then known only once the
    // size streams.
    CaptureFormat format;
    // V4L2_PIX_FMT_MJPEG, decoded by the camera object itself; any other format is streamed
    // as BGR24 that libv4l2 converts from the camera's uncompressed frames.
    unsigned native = 0;
    // The size asked of the device, which answers with format's: libv4l2 delivers its BGR24
    // narrower than some of the camera's sizes.
    unsigned requestWidth = 0, requestHeight = 0;
};

// The sizes the node offers, by width then height, each with the native format chosen for
// it: the fastest one, and an uncompressed one where it is as fast as Motion-JPEG, since JPEG
// compression alters the fine detail that focus measures sum; a size at an unknown rate ranks
// below every known one. Motion-JPEG's sizes and rates come from its own lists; every other
// native format's sizes are offered as libv4l2 answers a request for them in BGR24, with the
// rates it lists there. A node without native colour formats falls back to libv4l2's BGR24
// list. Stepwise and continuous ranges give the common sizes from 320 x 240 to 1920 x 1080
// that fall on their steps, and current (when it is in the range and not listed already).
// A listing the device fails (an I/O error of its firmware) leaves out only what it would
// have named: a size whose rates cannot be listed is offered at an unknown rate, a size it
// cannot try is left out. When the device goes while it is listed (ENODEV), or nothing at
// all could be listed, failure gets the errno and nothing is offered; else failure is 0.
std::vector<Offer> enumerateOffers(V4L2Device& device, int fd, const CaptureFormat& current,
                                   int& failure);

// 100-ns units of a V4L2 time per frame; 0 (unknown) for a fraction with a zero part.
LONGLONG intervalOf(unsigned numerator, unsigned denominator);

}  // namespace dshow::sources
