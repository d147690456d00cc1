// The capture graph over a V4L2 camera on a scripted device: a camera busy in another program
// while the graph is built costs neither the stored capture size nor the operator's areas.
#include <gtest/gtest.h>

#include "CImgAcqCtrl.h"
#include "FakeV4L2Device.h"
#include "TestClasses.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::V4L2Camera;

namespace {

bool sameArea(const AREA& a, const AREA& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(V4L2Graph, ABusyCameraKeepsTheStoredSizeAndAreas) {
    auto device = std::make_shared<FakeV4L2Device>();
    device->add("/dev/video0", uvcWebcam());  // set to 640 x 480 now
    std::shared_ptr<CaptureSource> camera = V4L2Camera::open("/dev/video0", device);
    ASSERT_NE(camera, nullptr);
    ClassOverride devices(CLSID_SystemDeviceEnum, devicesOf({camera}));

    ADJUST_VALUES stored = DefaultAdjustValues();
    stored.Area = {300, 200, 120, 80};
    stored.WhiteArea = {10, 600, 90, 90};
    stored.BlackArea = {1100, 600, 90, 90};
    AdjustSettings.Set(stored);
    CImgAcqCtrl ctrl;
    ctrl.m_nXsize = 1280;
    ctrl.m_nYsize = 720;
    // Another program holds the camera for a moment: it refuses the next format change.
    device->failNext(VIDIOC_S_FMT, EBUSY);

    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(ctrl.m_nXsize, 1280);
    EXPECT_EQ(ctrl.m_nYsize, 720);
    const ADJUST_VALUES after = AdjustSettings.Get();
    EXPECT_TRUE(sameArea(after.Area, stored.Area));
    EXPECT_TRUE(sameArea(after.WhiteArea, stored.WhiteArea));
    EXPECT_TRUE(sameArea(after.BlackArea, stored.BlackArea));

    // The busy camera refuses the start instead; once it is free, the stored size streams.
    EXPECT_TRUE(FAILED(ctrl.m_pMediaControl->Run()));
    ctrl.m_pMediaControl->Stop();
    EXPECT_EQ(ctrl.m_pMediaControl->Run(), S_OK);
    const FakeNode node = device->node("/dev/video0");
    EXPECT_EQ(node.pix.width, 1280u);
    EXPECT_EQ(node.pix.height, 720u);
    ctrl.m_pMediaControl->Stop();
    ctrl.Teardown();
}

}  // namespace
