#include <gtest/gtest.h>

#include <functional>

#include "CImgAcqCtrl.h"
#include "FakeMedia.h"

namespace {

using fake::World;

class CaptureGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        AdjustSettings.Set(DefaultAdjustValues());
        ctrl.m_nDeviceNo = 1;
        ctrl.m_nXsize = 640;
        ctrl.m_nYsize = 480;
    }
    // Whatever the build did, teardown leaves nothing behind: every fake freed (each
    // reference released exactly once), COM as found, the callback held only by the controller.
    void TearDown() override {
        ctrl.Teardown();
        EXPECT_EQ(world.live, 0) << "objects still referenced after teardown";
        EXPECT_EQ(ctrl.m_FrameRing.images[0], nullptr);
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "COM still initialised on the thread";
        CoUninitialize();
        EXPECT_EQ(ctrl.m_pCallback->AddRef(), 2u);
        ctrl.m_pCallback->Release();
    }

    World world;
    fake::Classes classes{world};
    CImgAcqCtrl ctrl;
};

struct StepCase {
    const char* what;
    int code;
    std::function<void(World&, fake::Classes&)> arrange;
};

TEST_F(CaptureGraphTest, EachFailingStepReturnsItsCode) {
    const StepCase cases[] = {
        {"device enumerator not created", -2, [](World&, fake::Classes& c) { c.failDevEnum = 1; }},
        {"empty category", -3, [](World& w, fake::Classes&) { w.devices.clear(); }},
        {"class enumerator refused", -3,
         [](World& w, fake::Classes&) { w.classEnumResult = E_FAIL; }},
        {"device not bound", -5,
         [](World& w, fake::Classes&) { w.devices[0].bindResult = E_FAIL; }},
        {"graph not created", -6, [](World&, fake::Classes& c) { c.failGraph = 1; }},
        {"graph without media control", -7,
         [](World& w, fake::Classes&) { w.graphHasMediaControl = false; }},
        {"capture filter not added", -8, [](World& w, fake::Classes&) { w.failAddFilterCall = 1; }},
        {"grabber not created", -9, [](World&, fake::Classes& c) { c.failGrabber = 1; }},
        {"grabber without its interface", -10,
         [](World& w, fake::Classes&) { w.grabberHasInterface = false; }},
        {"media type refused", -11,
         [](World& w, fake::Classes&) { w.setMediaTypeResult = E_FAIL; }},
        {"grabber not added", -12, [](World& w, fake::Classes&) { w.failAddFilterCall = 2; }},
        {"capture builder not created", -13, [](World&, fake::Classes& c) { c.failBuilder = 1; }},
        {"graph not attached", -14,
         [](World& w, fake::Classes&) { w.setFiltergraphResult = E_FAIL; }},
        {"format-page builder not created", -15,
         [](World&, fake::Classes& c) { c.failBuilder = 2; }},
        {"no stream configuration", -16,
         [](World& w, fake::Classes&) { w.findVideoResult = E_NOINTERFACE; }},
        {"no capability count", -17,
         [](World& w, fake::Classes&) { w.numberOfCapsResult = E_FAIL; }},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        fake::Classes replacements(w);
        c.arrange(w, replacements);
        CImgAcqCtrl local;
        local.m_nXsize = 640;
        local.m_nYsize = 480;
        EXPECT_EQ(local.BuildGraph(), c.code);
        EXPECT_EQ(local.m_FrameRing.images[0], nullptr) << "no buffers after a failed build";
        local.Teardown();
        EXPECT_EQ(w.live, 0);
        EXPECT_EQ(local.m_pCallback->AddRef(), 2u);
        local.m_pCallback->Release();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }
}

TEST_F(CaptureGraphTest, ComAlreadyInitialisedFailsWithoutUninitialisingIt) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(ctrl.BuildGraph(), -1);
    ctrl.Teardown();
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "the caller's COM is still there";
    CoUninitialize();
    CoUninitialize();
}

TEST_F(CaptureGraphTest, SuccessfulBuildConnectsTheGrabberAndSetsUpTheRing) {
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    ASSERT_NE(world.graph, nullptr);
    EXPECT_EQ(world.graph->names, (std::vector<std::u16string>{u"Video Capture", u"SamGra"}));
    EXPECT_EQ(world.callback, static_cast<ISampleGrabberCB*>(ctrl.m_pCallback));
    EXPECT_EQ(world.callbackWhich, 1) << "BufferCB, not SampleCB";
    EXPECT_EQ(world.bufferSamples, TRUE);
    EXPECT_TRUE(ctrl.m_pMediaControl && ctrl.m_pGrabber && ctrl.m_pStreamConfig &&
                ctrl.m_pFormatBuilder);
    ASSERT_NE(world.capture->output()->peer(), nullptr) << "RenderStream ran";
    for (HDIB img : ctrl.m_FrameRing.images) {
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(DibGetWidth(img), 640);
        EXPECT_EQ(DibGetHeight(img), 480);
    }

    ctrl.Teardown();
    EXPECT_EQ(world.callback, nullptr) << "unregistered at teardown";
    EXPECT_EQ(world.callbackWhich, 0);
    EXPECT_EQ(world.bufferSamples, FALSE);
    EXPECT_EQ(ctrl.m_pGraph, nullptr);
    EXPECT_FALSE(ctrl.m_pFormatBuilder);
}

TEST_F(CaptureGraphTest, DeviceWalkTakesMonikersUpToTheChosenOne) {
    world.devices = {fake::Device{false, u""}, fake::Device{},
                     fake::Device{}};  // the first has no name
    ctrl.m_nDeviceNo = 2;
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(world.log[0], "take 0");
    EXPECT_EQ(world.log[1], "release 0");
    EXPECT_EQ(world.log[2], "take 1");
    EXPECT_EQ(world.log[3], "bind 1");
    EXPECT_EQ(world.log[4], "release 1");
    for (const std::string& line : world.log)
        EXPECT_NE(line, "take 2") << "the walk stops at the chosen device";
}

TEST_F(CaptureGraphTest, DeviceNumberOutsideTheEnumerationFailsWithMinus4) {
    world.devices = {fake::Device{}, fake::Device{}, fake::Device{}};
    for (int deviceNo : {0, -1, 4, 100}) {
        SCOPED_TRACE(deviceNo);
        world.log.clear();
        ctrl.m_nDeviceNo = deviceNo;
        EXPECT_EQ(ctrl.BuildGraph(), -4);
        ctrl.Teardown();
        EXPECT_EQ(world.live, 0);
        int taken = 0, released = 0;
        for (const std::string& line : world.log) {
            EXPECT_EQ(line.rfind("bind", 0), std::string::npos) << "nothing is bound";
            taken += line.rfind("take", 0) == 0;
            released += line.rfind("release", 0) == 0;
        }
        EXPECT_EQ(taken, deviceNo > 3 ? 3 : 0);
        EXPECT_EQ(released, taken) << "each moniker released once";
    }
}

TEST_F(CaptureGraphTest, StreamConfigurationFoundThroughVideoWhenNotInterleaved) {
    world.findInterleavedResult = E_NOINTERFACE;
    world.findVideoResult = S_OK;
    EXPECT_EQ(ctrl.BuildGraph(), 0);
    ctrl.Teardown();
    world.findInterleavedResult = S_OK;
    world.findVideoResult = E_FAIL;
    EXPECT_EQ(ctrl.BuildGraph(), 0);
}

TEST_F(CaptureGraphTest, AcceptedSizeKeepsTheSettings) {
    world.accepted = {{640, 480}, {800, 600}};
    world.caps = {fake::Caps{}, fake::Caps{}};
    ctrl.m_nXsize = 800;
    ctrl.m_nYsize = 600;
    const ADJUST_VALUES before = AdjustSettings.Get();
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(world.requests, (std::vector<fake::Size>{{800, 600}, {800, 600}}))
        << "asked through every capability";
    EXPECT_EQ(ctrl.m_nXsize, 800);
    EXPECT_EQ(ctrl.m_nYsize, 600);
    EXPECT_EQ(DibGetWidth(ctrl.m_FrameRing.images[2]), 800);
    const ADJUST_VALUES after = AdjustSettings.Get();
    EXPECT_EQ(after.Area.x, before.Area.x) << "the areas stay as loaded";
}

TEST_F(CaptureGraphTest, RefusedSizeTakesTheDriversAndLaysTheAreasOut) {
    world.caps = {fake::Caps{}, fake::Caps{}};
    world.current = {1280, 720};
    world.currentTopDown = true;  // biHeight -720 counts as 720
    world.accepted = {{1280, 720}};
    ctrl.m_nXsize = 1000;
    ctrl.m_nYsize = 750;
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    EXPECT_EQ(world.requests, (std::vector<fake::Size>{{1000, 750}, {1280, 720}}))
        << "after a refusal the driver's own size is asked for";
    EXPECT_EQ(ctrl.m_nXsize, 1280);
    EXPECT_EQ(ctrl.m_nYsize, 720);
    const AREA area = AdjustSettings.Get().Area;
    EXPECT_EQ(area.x, 440);
    EXPECT_EQ(area.width, 400);
    EXPECT_EQ(area.height, 300);
    EXPECT_EQ(DibGetHeight(ctrl.m_FrameRing.images[0]), 720);
    EXPECT_EQ(ctrl.m_DisplayScale.width, 640);
    EXPECT_EQ(ctrl.m_DisplayScale.height, 360);
}

TEST_F(CaptureGraphTest, CapabilitiesThatCannotCarryTheRequestAreSkipped) {
    const struct {
        const char* what;
        std::function<void(World&)> arrange;
    } cases[] = {
        {"capability structure of another size", [](World& w) { w.capsSize = 64; }},
        {"no capabilities", [](World& w) { w.caps.clear(); }},
        {"capability not given", [](World& w) { w.caps[0].result = E_FAIL; }},
        {"format type not VideoInfo", [](World& w) { w.caps[0].formatType = FORMAT_VideoInfo2; }},
        {"format block too short", [](World& w) { w.caps[0].formatBytes = 40; }},
        {"format block missing", [](World& w) { w.caps[0].formatBytes = 0; }},
        {"current format not given", [](World& w) { w.getFormatResult = E_FAIL; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        fake::Classes replacements(w);
        c.arrange(w);
        CImgAcqCtrl local;
        local.m_nXsize = 800;
        local.m_nYsize = 600;
        EXPECT_EQ(local.BuildGraph(), 0) << "the size request never fails the build";
        EXPECT_TRUE(w.requests.empty());
        EXPECT_EQ(local.m_nXsize, 800) << "the size stays as loaded";
        local.Teardown();
        EXPECT_EQ(w.live, 0);
    }
}

TEST_F(CaptureGraphTest, DownstreamWalksRemoveOrDisconnectWhatFollowsTheFilter) {
    world.insertFilterOnRender = true;
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    fake::Filter* grabber = world.grabber;
    ASSERT_NE(world.capture->output()->peer(), nullptr);

    // The grabber's own output is unconnected: nothing behind it.
    world.log.clear();
    ctrl.RemoveDownstream(ctrl.m_pGraph, ctrl.m_pGrabberFilter);
    EXPECT_TRUE(world.log.empty());

    ctrl.DisconnectDownstream(ctrl.m_pGraph, ctrl.m_pCapture);
    EXPECT_EQ(world.capture->output()->peer(), nullptr);
    EXPECT_EQ(grabber->input()->peer(), nullptr);
    EXPECT_TRUE(world.graph->Holds(grabber)) << "disconnected filters stay in the graph";
    EXPECT_EQ(world.graph->names.size(), 3u);

    // Reconnect for a new format, then remove: depth first, the capture filter stays.
    ctrl.SetupBuffers(640, 480);
    world.log.clear();
    ctrl.RemoveDownstream(ctrl.m_pGraph, ctrl.m_pCapture);
    EXPECT_EQ(world.log, (std::vector<std::string>{"disconnect", "disconnect", "remove grabber",
                                                   "disconnect", "disconnect", "remove filter"}));
    EXPECT_FALSE(world.graph->Holds(grabber));
    EXPECT_TRUE(world.graph->Holds(world.capture));
}

TEST_F(CaptureGraphTest, WalkEndsAtAPinWithoutInformation) {
    ASSERT_EQ(ctrl.BuildGraph(), 0);
    world.grabber->input()->failPinInfo = true;
    ctrl.RemoveDownstream(ctrl.m_pGraph, ctrl.m_pCapture);
    EXPECT_NE(world.capture->output()->peer(), nullptr) << "the filters behind it stay connected";
    world.grabber->input()->failPinInfo = false;
}

TEST(DeleteMediaTypeTest, FreesFormatBlockReferenceAndType) {
    DeleteMediaType(nullptr);
    World w;
    // AddressSanitizer reports any block left over or freed twice.
    DeleteMediaType(fake::NewVideoType(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), 8, 8));
    AM_MEDIA_TYPE* bare = fake::NewVideoType(FORMAT_VideoInfo, 0, 0, 0);
    fake::Filter* holder = new fake::Filter(fake::Filter::Role::Middle);
    bare->pUnk = static_cast<IBaseFilter*>(holder);
    DeleteMediaType(bare);  // releases the one reference: the filter is gone
    EXPECT_EQ(w.live, 0);
}

}  // namespace
