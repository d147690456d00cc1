// What libv4l2 makes of a scripted node's kernel formats, as the installed library answers
// over a faked kernel: the formats it converts to (flagged V4L2_FMT_FLAG_EMULATED), their
// sizes and rates, and the size it settles on for a format request.
#pragma once

#include <linux/videodev2.h>

#include <vector>

struct FakeNode;

namespace fakelibv4l2 {

// The formats ENUM_FMT lists, in libv4l2's order.
std::vector<v4l2_fmtdesc> listedFormats(const FakeNode& node);
// ENUM_FRAMESIZES, ENUM_FRAMEINTERVALS and TRY_FMT as libv4l2 answers them: 0, or the errno.
int frameSize(const FakeNode& node, v4l2_frmsizeenum& size);
int frameInterval(const FakeNode& node, v4l2_frmivalenum& interval);
int tryFormat(const FakeNode& node, v4l2_pix_format& pix);
// The current format as G_FMT through libv4l2 gives it.
v4l2_pix_format currentFormat(const FakeNode& node);

}  // namespace fakelibv4l2
