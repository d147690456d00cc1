// What a V4L2 camera offers and which nodes are listed, against scripted devices: sizes and
// their fastest rates, the rate the device settles on, start failures that name their cause,
// and cameras told apart by bus.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "FakeV4L2Device.h"
#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2Camera.h"
#include "dshow/sources/V4L2Formats.h"

using dshow::sources::V4L2Camera;

namespace {

struct Size {
    LONG width, height;
    bool operator==(const Size&) const = default;
};

std::vector<Size> sizesOf(const V4L2Camera& camera) {
    std::vector<Size> sizes;
    for (const CaptureFormat& f : camera.formats())
        sizes.push_back({f.width, f.height});
    return sizes;
}

std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << "x" << s.height;
}

// A size with its frame interval, as offered.
struct Offered {
    LONG width, height;
    LONGLONG interval;
    bool operator==(const Offered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Offered& o) {
    return out << o.width << "x" << o.height << "@" << o.interval;
}

std::vector<Offered> offeredBy(const V4L2Camera& camera) {
    std::vector<Offered> offered;
    for (const CaptureFormat& f : camera.formats())
        offered.push_back({f.width, f.height, f.frameInterval});
    return offered;
}

v4l2_frmivalenum perSecond(__u32 frames) {
    v4l2_frmivalenum i{};
    i.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    i.discrete = {1, frames};
    return i;
}

// A camera that sends only format, at 640 x 480 (30 fps) and 1280 x 720 (15 fps).
FakeNode onlyFormat(__u32 format) {
    FakeNode node = uvcWebcam();
    node.formats = {fakeFormat(format)};
    node.sizes = {{format, {discreteSize(640, 480), discreteSize(1280, 720)}}};
    node.intervals = {{{format, 640, 480}, {perSecond(30)}},
                      {{format, 1280, 720}, {perSecond(15)}}};
    node.pix.pixelformat = format;
    return node;
}

// Starts the camera at size, plays one frame and tells whether it arrived whole.
bool streamsAt(V4L2Camera& camera, FakeV4L2Device& device, Size size) {
    if (!camera.setFormat({size.width, size.height, 0}))
        return false;
    std::atomic<int> whole{0}, wrong{0};
    const auto bytes = static_cast<LONG>(dshow::sources::frameBytes(size.width, size.height));
    const HRESULT hr =
        camera.start([&](const BYTE*, LONG n, LONGLONG) { ++(n == bytes ? whole : wrong); }, {});
    if (FAILED(hr)) {
        ADD_FAILURE() << size << ": " << captureErrorText(hr);
        return false;
    }
    device.play(frames({9}));
    const bool idle = device.waitIdle();
    camera.stop();
    return idle && whole == 1 && wrong == 0;
}

v4l2_frmsizeenum range(__u32 type, __u32 minW, __u32 maxW, __u32 stepW, __u32 minH, __u32 maxH,
                       __u32 stepH) {
    v4l2_frmsizeenum s{};
    s.type = type;
    s.stepwise = {minW, maxW, stepW, minH, maxH, stepH};
    return s;
}

std::shared_ptr<V4L2Camera> openNode(const std::shared_ptr<FakeV4L2Device>& device, FakeNode node) {
    device->add("/dev/video0", std::move(node));
    return V4L2Camera::open("/dev/video0", device);
}

// The webcam sends YUYV at 30, 10 and 5 fps and MJPEG at 30 fps at every size; libv4l2's
// BGR24 list follows YUYV. Each size streams at 30 fps: YUYV (as converted BGR24) where it is
// as fast as MJPEG, MJPEG where only MJPEG is; whichever format the camera lists first.
TEST(V4L2Formats, EachSizeStreamsItsFastestNativeFormat) {
    struct Case {
        LONG width, height;
        __u32 streamed;
    };
    const Case cases[] = {
        {640, 480, V4L2_PIX_FMT_BGR24},
        {1280, 720, V4L2_PIX_FMT_MJPEG},
        {1920, 1080, V4L2_PIX_FMT_MJPEG},
    };
    for (const bool yuyvFirst : {false, true}) {
        SCOPED_TRACE(yuyvFirst ? "YUYV listed first" : "MJPEG listed first");
        auto device = std::make_shared<FakeV4L2Device>();
        FakeNode node = uvcWebcam();
        if (yuyvFirst)
            std::swap(node.formats[0], node.formats[1]);
        auto camera = openNode(device, node);
        ASSERT_NE(camera, nullptr);
        const std::vector<CaptureFormat> formats = camera->formats();
        ASSERT_EQ(formats.size(), 3u);
        for (const CaptureFormat& f : formats)
            EXPECT_EQ(f.frameInterval, 333333) << f.width << "x" << f.height;
        EXPECT_EQ(camera->currentFormat().width, 640);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
            ASSERT_TRUE(camera->setFormat({c.width, c.height, 0}));
            ASSERT_EQ(camera->start([](const BYTE*, LONG, LONGLONG) {}, {}), S_OK);
            const FakeNode now = device->node("/dev/video0");
            EXPECT_EQ(now.pix.pixelformat, c.streamed);
            EXPECT_EQ(now.pix.width, static_cast<__u32>(c.width));
            const v4l2_fract asked = device->interval();
            EXPECT_EQ(dshow::sources::intervalOf(asked.numerator, asked.denominator), 333333)
                << "the rate asked of the device";
            EXPECT_EQ(camera->currentFormat().frameInterval, 333333);
            camera->stop();
        }
    }
}

// libv4l2 shows a camera whose own formats all need converting (NV12 or M420 alone), and
// any camera on its upside-down list, only through its conversions. Such a camera is listed
// with the sizes and rates libv4l2 lists and streams its BGR24.
TEST(V4L2Formats, CamerasSeenOnlyThroughConversionsAreListedAndStream) {
    FakeNode upsideDown = uvcWebcam();
    upsideDown.upsideDown = true;
    struct Case {
        const char* what;
        FakeNode node;
        std::vector<Offered> offered;
    };
    const Case cases[] = {
        {"NV12 only", onlyFormat(V4L2_PIX_FMT_NV12), {{640, 480, 333333}, {1280, 720, 666666}}},
        {"M420 only", onlyFormat(V4L2_PIX_FMT_M420), {{640, 480, 333333}, {1280, 720, 666666}}},
        // Converted from YUYV, as libv4l2 prefers it to Motion-JPEG.
        {"upside down",
         upsideDown,
         {{640, 480, 333333}, {1280, 720, 1000000}, {1920, 1080, 2000000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = std::make_shared<FakeV4L2Device>();
        device->add("/dev/video0", c.node);
        std::ostringstream problems;
        const auto cameras = V4L2Camera::openAll({"/dev/video0"}, device, problems);
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(offeredBy(*cameras[0]), c.offered);
        EXPECT_TRUE(streamsAt(*cameras[0], *device, {1280, 720}));
        const FakeNode now = device->node("/dev/video0");
        EXPECT_EQ(now.pix.pixelformat, V4L2_PIX_FMT_BGR24);
        EXPECT_EQ(now.pix.width, 1280u);
    }
}

// The current size is offered too, as libv4l2 delivers it (8-pixel aligned), and stays
// current. Sizes come by width, then height.
TEST(V4L2Formats, RangesOfferTheCommonSizesOnTheirStepsAndTheCurrentOne) {
    struct Case {
        const char* what;
        v4l2_frmsizeenum range;
        Size current;
        Size offeredCurrent;
        std::vector<Size> expected;
    };
    const Case cases[] = {
        {"continuous",
         range(V4L2_FRMSIZE_TYPE_CONTINUOUS, 160, 1920, 1, 120, 1080, 1),
         {700, 500},
         {696, 500},
         {{320, 240},
          {352, 288},
          {640, 360},
          {640, 480},
          {696, 500},
          {800, 600},
          {960, 540},
          {1024, 768},
          {1280, 720},
          {1280, 960},
          {1280, 1024},
          {1600, 900},
          {1920, 1080}}},
        {"steps of 64 x 60 up to 1280 x 720",
         range(V4L2_FRMSIZE_TYPE_STEPWISE, 64, 1280, 64, 60, 720, 60),
         {704, 540},
         {704, 540},
         {{320, 240}, {640, 360}, {640, 480}, {704, 540}, {960, 540}, {1280, 720}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = std::make_shared<FakeV4L2Device>();
        FakeNode node = onlyFormat(V4L2_PIX_FMT_YUYV);
        node.sizes = {{V4L2_PIX_FMT_YUYV, {c.range}}};
        node.pix.width = static_cast<__u32>(c.current.width);
        node.pix.height = static_cast<__u32>(c.current.height);
        auto camera = openNode(device, node);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(sizesOf(*camera), c.expected);
        const Size current{camera->currentFormat().width, camera->currentFormat().height};
        EXPECT_EQ(current, c.offeredCurrent);
    }
}

// libv4l2 delivers BGR24 with a width that is a multiple of 8 and an even height: a camera's
// 854 x 480 comes as 848 x 480. Each size is offered as it comes, by width, and starts.
TEST(V4L2Formats, SizesAreOfferedAsLibv4l2DeliversThemAndStart) {
    FakeNode node = onlyFormat(V4L2_PIX_FMT_YUYV);
    const __u32 sizes[][2] = {{854, 480}, {640, 480}, {321, 241}};
    node.sizes[V4L2_PIX_FMT_YUYV].clear();
    for (const auto& [width, height] : sizes) {
        node.sizes[V4L2_PIX_FMT_YUYV].push_back(discreteSize(width, height));
        node.intervals[{V4L2_PIX_FMT_YUYV, width, height}] = {perSecond(30)};
    }
    auto device = std::make_shared<FakeV4L2Device>();
    auto camera = openNode(device, node);
    ASSERT_NE(camera, nullptr);
    const std::vector<Offered> expected = {
        {320, 240, 333333}, {640, 480, 333333}, {848, 480, 333333}};
    EXPECT_EQ(offeredBy(*camera), expected);
    for (const Offered& o : expected) {
        EXPECT_TRUE(streamsAt(*camera, *device, {o.width, o.height})) << o;
        EXPECT_EQ(device->node("/dev/video0").pix.width, static_cast<__u32>(o.width));
    }
}

// A size whose rate the device does not name ranks below every named rate, 30 fps included.
TEST(V4L2Formats, AnUnknownRateRanksBelowEveryKnownOne) {
    struct Case {
        const char* what;
        __u32 unnamed;  // the format listed without rates at 640 x 480
        __u32 streamed;
        LONGLONG interval;
    };
    const Case cases[] = {
        {"YUYV's rate unknown", V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG, 333333},
        {"Motion-JPEG's rate unknown", V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_BGR24, 666666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNode node = uvcWebcam();
        node.intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = {perSecond(15)};
        node.intervals.erase({c.unnamed, 640, 480});
        auto device = std::make_shared<FakeV4L2Device>();
        auto camera = openNode(device, node);
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(camera->setFormat({640, 480, 0}));
        EXPECT_EQ(camera->currentFormat().frameInterval, c.interval);
        ASSERT_EQ(camera->start([](const BYTE*, LONG, LONGLONG) {}, {}), S_OK);
        EXPECT_EQ(device->node("/dev/video0").pix.pixelformat, c.streamed);
        camera->stop();
    }
}

TEST(V4L2Formats, TheRateTheDeviceSettlesOnIsReported) {
    auto device = std::make_shared<FakeV4L2Device>();
    FakeNode node = uvcWebcam();
    node.acceptedInterval = v4l2_fract{1, 15};  // e.g. too little bandwidth for 30
    auto camera = openNode(device, node);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->setFormat({1280, 720, 333333}));
    ASSERT_EQ(camera->start([](const BYTE*, LONG, LONGLONG) {}, {}), S_OK);
    EXPECT_EQ(camera->currentFormat().frameInterval, 666666);
    EXPECT_EQ(camera->currentFormat().width, 1280);
    camera->stop();
}

TEST(V4L2Formats, StartFailuresKeepTheirCause) {
    struct Case {
        unsigned long request;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {VIDIOC_S_FMT, EBUSY, "another program"},
        {VIDIOC_REQBUFS, EBUSY, "another program"},
        {VIDIOC_STREAMON, ENOSPC, "USB bandwidth"},
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<FakeV4L2Device>();
        auto camera = openNode(device, uvcWebcam());
        ASSERT_NE(camera, nullptr);
        device->failNext(c.request, c.error);
        const HRESULT hr = camera->start([](const BYTE*, LONG, LONGLONG) {}, {});
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(captureErrno(hr), c.error) << std::hex << hr;
        EXPECT_NE(captureErrorText(hr).find(c.text), std::string::npos) << captureErrorText(hr);
        // Nothing of the failed start is left behind: a second start works.
        EXPECT_EQ(camera->start([](const BYTE*, LONG, LONGLONG) {}, {}), S_OK);
        camera->stop();
        EXPECT_EQ(device->requestedBuffers(), 0u);
    }
}

TEST(V4L2Listing, CamerasAreToldApartAndNodesWithoutColourLeftOut) {
    auto device = std::make_shared<FakeV4L2Device>();
    device->add("/dev/video0", uvcWebcam("HD Webcam", "usb-0000:00:14.0-1"));
    FakeNode metadata = uvcWebcam("HD Webcam", "usb-0000:00:14.0-1");
    metadata.cap.device_caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    device->add("/dev/video1", metadata);
    device->add("/dev/video2", uvcWebcam("HD Webcam", "usb-0000:00:14.0-2"));
    FakeNode infrared = uvcWebcam("IR Camera", "usb-0000:00:14.0-3");
    infrared.formats = {fakeFormat(V4L2_PIX_FMT_GREY)};
    infrared.sizes = {{V4L2_PIX_FMT_GREY, {discreteSize(640, 480)}}};
    device->add("/dev/video4", infrared);
    device->add("/dev/video6", uvcWebcam("Other Camera", "usb-0000:00:14.0-4"));
    FakeNode locked = uvcWebcam();
    locked.openError = EACCES;
    device->add("/dev/video8", locked);

    std::ostringstream problems;
    const auto cameras =
        V4L2Camera::openAll({"/dev/video0", "/dev/video1", "/dev/video2", "/dev/video4",
                             "/dev/video6", "/dev/video8", "/dev/video9"},
                            device, problems);
    std::vector<std::string> names;
    for (const auto& camera : cameras)
        names.push_back(camera->friendlyName());
    EXPECT_EQ(names, (std::vector<std::string>{"HD Webcam (usb-0000:00:14.0-1)",
                                               "HD Webcam (usb-0000:00:14.0-2)", "Other Camera"}));
    // Only the node that exists but cannot be opened is reported, with the reason.
    EXPECT_NE(problems.str().find("/dev/video8"), std::string::npos) << problems.str();
    EXPECT_NE(problems.str().find(std::strerror(EACCES)), std::string::npos) << problems.str();
    EXPECT_EQ(problems.str().find("/dev/video9"), std::string::npos) << problems.str();
    EXPECT_EQ(problems.str().find("/dev/video1"), std::string::npos) << problems.str();
    EXPECT_EQ(device->openDescriptors(), 3) << "refused nodes are closed";
}

// A camera that goes while its formats are listed (unplugged meanwhile) is left out rather
// than listed with sizes that cannot start, and reported as disconnected.
TEST(V4L2Listing, ACameraThatGoesWhileListedIsLeftOut) {
    for (const unsigned long request :
         {VIDIOC_ENUM_FRAMESIZES, VIDIOC_TRY_FMT, VIDIOC_ENUM_FRAMEINTERVALS}) {
        SCOPED_TRACE(testing::Message() << "request " << std::hex << request);
        auto device = std::make_shared<FakeV4L2Device>();
        device->add("/dev/video0", uvcWebcam());
        device->failNext(request, ENODEV, 1000);
        std::ostringstream problems;
        std::vector<UnavailableCamera> unavailable;
        EXPECT_TRUE(V4L2Camera::openAll({"/dev/video0"}, device, problems, &unavailable).empty());
        ASSERT_EQ(unavailable.size(), 1u) << problems.str();
        EXPECT_EQ(unavailable[0].error, ENODEV);
        EXPECT_EQ(device->openDescriptors(), 0);
    }
}

// Firmware that fails a request while the camera is listed costs only what that request
// would have named: a size whose rates cannot be listed is offered at no rate, a size that
// cannot be tried or listed is left out, and the camera streams the rest. A camera that
// lists nothing at all is reported with its firmware's error.
TEST(V4L2Listing, AFailedRequestLeavesOutOnlyWhatItWouldHaveNamed) {
    struct Case {
        const char* what;
        FakeNode node;
        std::vector<std::pair<unsigned long, int>> failures;  // request, times in a row
        std::vector<Offered> offered;
    };
    const Case cases[] = {
        {"every rate listing fails",
         uvcWebcam(),
         {{VIDIOC_ENUM_FRAMEINTERVALS, 1000}},
         {{640, 480, 0}, {1280, 720, 0}, {1920, 1080, 0}}},
        {"Motion-JPEG's size listing fails: YUYV streams them",
         uvcWebcam(),
         {{VIDIOC_ENUM_FRAMESIZES, 1}},
         {{640, 480, 333333}, {1280, 720, 1000000}, {1920, 1080, 2000000}}},
        {"the first size cannot be tried",
         onlyFormat(V4L2_PIX_FMT_YUYV),
         {{VIDIOC_TRY_FMT, 1}},
         {{1280, 720, 666666}}},
        {"nothing can be listed",
         uvcWebcam(),
         {{VIDIOC_ENUM_FRAMESIZES, 1000}, {VIDIOC_G_FMT, 1000}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = std::make_shared<FakeV4L2Device>();
        device->add("/dev/video0", c.node);
        for (const auto& [request, times] : c.failures)
            device->failNext(request, EIO, times);
        std::ostringstream problems;
        std::vector<UnavailableCamera> unavailable;
        const auto cameras = V4L2Camera::openAll({"/dev/video0"}, device, problems, &unavailable);
        if (c.offered.empty()) {
            EXPECT_TRUE(cameras.empty());
            ASSERT_EQ(unavailable.size(), 1u) << problems.str();
            EXPECT_EQ(unavailable[0].error, EIO);
            continue;
        }
        EXPECT_TRUE(unavailable.empty()) << problems.str();
        ASSERT_EQ(cameras.size(), 1u);
        EXPECT_EQ(offeredBy(*cameras[0]), c.offered);
        for (const Offered& o : c.offered)
            EXPECT_TRUE(streamsAt(*cameras[0], *device, {o.width, o.height})) << o;
    }
}

// Node numbers follow plug order; the list follows ports (their numbers as numbers), so a
// camera keeps its number. Controls are read only when a camera's are asked for.
TEST(V4L2Listing, CamerasAreOrderedByBusThenNameAndTheirControlsLeftUnread) {
    auto device = std::make_shared<FakeV4L2Device>();
    device->add("/dev/video0", uvcWebcam("Zeta", "usb-0000:00:14.0-3"));
    device->add("/dev/video2", uvcWebcam("Beta", "usb-0000:00:14.0-1"));
    device->add("/dev/video4", uvcWebcam("Alpha", "usb-0000:00:14.0-1"));
    device->add("/dev/video6", uvcWebcam("Eta", "usb-0000:00:14.0-10"));
    device->add("/dev/video8", uvcWebcam("Gamma", "usb-0000:00:14.0-2.4"));
    device->add("/dev/video10", uvcWebcam("Delta", "usb-0000:00:1a.0-1"));
    std::ostringstream problems;
    const auto cameras = V4L2Camera::openAll(
        {"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6", "/dev/video8", "/dev/video10"},
        device, problems);
    std::vector<std::string> names;
    for (const auto& camera : cameras)
        names.push_back(camera->friendlyName());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Zeta", "Eta", "Delta"}));
    EXPECT_EQ(device->calls(VIDIOC_QUERYCTRL), 0);
    EXPECT_EQ(device->calls(VIDIOC_G_CTRL), 0);
    ASSERT_EQ(cameras.size(), 6u);
    EXPECT_FALSE(cameras[0]->controls().empty());
    EXPECT_GT(device->calls(VIDIOC_G_CTRL), 0);
}

// A camera that exists but refuses to open is kept with its cause for the operator; a node
// that has gone is no camera.
TEST(V4L2Listing, RefusedCamerasAreKeptWithTheirCause) {
    auto device = std::make_shared<FakeV4L2Device>();
    device->add("/dev/video0", uvcWebcam());
    for (const auto& [path, error] :
         {std::pair{"/dev/video2", EACCES}, {"/dev/video4", EBUSY}, {"/dev/video6", ENODEV}}) {
        FakeNode refusing = uvcWebcam();
        refusing.openError = error;
        device->add(path, refusing);
    }
    std::ostringstream problems;
    std::vector<UnavailableCamera> unavailable;
    const auto cameras = V4L2Camera::openAll(
        {"/dev/video0", "/dev/video2", "/dev/video4", "/dev/video6", "/dev/video8"}, device,
        problems, &unavailable);
    EXPECT_EQ(cameras.size(), 1u);
    ASSERT_EQ(unavailable.size(), 2u) << problems.str();
    EXPECT_EQ(unavailable[0].name, "/dev/video2");
    EXPECT_EQ(unavailable[0].error, EACCES);
    EXPECT_EQ(unavailable[1].name, "/dev/video4");
    EXPECT_EQ(unavailable[1].error, EBUSY);
}

}  // namespace
