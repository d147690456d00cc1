// The camera the operator chose from the start-up listing is the one the capture graph opens,
// over the real libv4l2 with the kernel beneath it scripted: cameras unplugged, plugged in and
// plugged back between the listing and the graph's build renumber the nodes as the kernel
// does, and the device numbers keep naming the cameras of the listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "ScriptedKernel.h"
#include "TestClasses.h"
#include "dshow/sources/CaptureSources.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::V4L2Camera;

namespace {

ScriptedCamera camera(const char* card, const char* port) {
    ScriptedCamera c;
    c.card = card;
    c.bus = std::string("usb-0000:00:14.0-") + port;
    c.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}}, {{1, 30}}}};
    return c;
}

class CameraChoice : public ::testing::Test {
protected:
    // The system device enumerator as the platform makes it, over the scripted kernel's nodes:
    // each listing opens the cameras present, in the places of the process's listings.
    CameraChoice()
        : m_devices(CLSID_SystemDeviceEnum, [this](REFIID riid, void** ppv) {
              ICreateDevEnum* devices = nullptr;
              HRESULT hr = dshow::createDeviceEnumerator(
                  [this] {
                      std::ostringstream problems;
                      const auto cameras =
                          V4L2Camera::openAll(m_device->nodes(), m_device, problems);
                      return m_places.place({cameras.begin(), cameras.end()});
                  },
                  &devices);
              if (FAILED(hr))
                  return hr;
              hr = devices->QueryInterface(riid, ppv);
              devices->Release();
              return hr;
          }) {}

    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (const DeviceEntry& entry : DeviceList)
            names.push_back(entry.name);
        return names;
    }

    // Builds the graph for device number, runs it and names the scripted cameras that stream;
    // the build's result in built.
    std::vector<int> streamingWith(int number, const std::vector<int>& cameras, int& built) {
        CImgAcqCtrl ctrl;
        ctrl.m_nDeviceNo = number;
        built = ctrl.BuildGraph();
        std::vector<int> streaming;
        if (built == 0) {
            EXPECT_EQ(ctrl.m_pMediaControl->Run(), S_OK);
            for (int c : cameras)
                if (m_kernel.streaming(c))
                    streaming.push_back(c);
            ctrl.m_pMediaControl->Stop();
        }
        ctrl.Teardown();
        for (int c : cameras)
            EXPECT_EQ(m_kernel.openDescriptors(c), 0) << "camera " << c << " left open";
        return streaming;
    }

    ScriptedKernel m_kernel;
    const std::shared_ptr<dshow::sources::V4L2Device> m_device =
        dshow::sources::systemV4L2Device(m_kernel.folder());
    dshow::sources::SourcePlaces m_places;
    ClassOverride m_devices;
};

// The operator chose from A, B and C; B was unplugged before the graph was built. B's number
// fails the build with its binding (step 5), also once another camera sits in B's port; A's
// and C's numbers open A and C.
TEST_F(CameraChoice, TheNumberOfACameraGoneSinceTheListingOpensNoOtherCamera) {
    const int a = m_kernel.plug(camera("Camera A", "1"));
    const int b = m_kernel.plug(camera("Camera B", "2"));
    const int c = m_kernel.plug(camera("Camera C", "3"));
    CImgAcqCtrl ctrl;
    ASSERT_EQ(ctrl.EnumDevices(), 3);
    ASSERT_EQ(listedNames(), (std::vector<std::string>{"Camera A", "Camera B", "Camera C"}));
    m_kernel.unplug(b);

    int built = 0;
    EXPECT_EQ(streamingWith(2, {a, c}, built), std::vector<int>{});
    EXPECT_EQ(built, -5);
    EXPECT_EQ(streamingWith(3, {a, c}, built), std::vector<int>{c});
    EXPECT_EQ(built, 0);
    EXPECT_EQ(streamingWith(1, {a, c}, built), std::vector<int>{a});
    EXPECT_EQ(built, 0);

    const int other = m_kernel.plug(camera("Other Camera", "2"));
    EXPECT_EQ(streamingWith(2, {a, c, other}, built), std::vector<int>{});
    EXPECT_EQ(built, -5);
    EXPECT_EQ(streamingWith(4, {a, c, other}, built), std::vector<int>{other})
        << "a camera new to the process comes after the listed ones";
}

// B was unplugged and plugged back into its port after D had taken its node numbers, so B
// came back under new ones, and D's port sorts before B's: B's number opens B.
TEST_F(CameraChoice, ACameraPluggedBackUnderNewNodeNumbersKeepsItsNumber) {
    const int a = m_kernel.plug(camera("Camera A", "1"));
    const int b = m_kernel.plug(camera("Camera B", "2"));
    const int c = m_kernel.plug(camera("Camera C", "3"));
    const std::string bPath = m_kernel.capturePath(b);
    CImgAcqCtrl ctrl;
    ASSERT_EQ(ctrl.EnumDevices(), 3);
    m_kernel.unplug(b);
    const int d = m_kernel.plug(camera("Camera D", "1.1"));
    const int back = m_kernel.plug(camera("Camera B", "2"));
    ASSERT_EQ(m_kernel.capturePath(d), bPath) << "D took B's node";
    ASSERT_NE(m_kernel.capturePath(back), bPath);

    int built = 0;
    EXPECT_EQ(streamingWith(2, {a, c, d, back}, built), std::vector<int>{back});
    EXPECT_EQ(built, 0);
    EXPECT_EQ(streamingWith(3, {a, c, d, back}, built), std::vector<int>{c});
    EXPECT_EQ(built, 0);
}

// A later listing names every camera as the first did: one gone since keeps its place and
// name, and a twin keeps the port that told the two apart.
TEST_F(CameraChoice, ALaterListingNamesEachCameraAsTheFirstDid) {
    const int first = m_kernel.plug(camera("USB Camera", "1"));
    m_kernel.plug(camera("USB Camera", "2"));
    const std::vector<std::string> names = {"USB Camera (usb-0000:00:14.0-1)",
                                            "USB Camera (usb-0000:00:14.0-2)"};
    CImgAcqCtrl ctrl;
    ASSERT_EQ(ctrl.EnumDevices(), 2);
    EXPECT_EQ(listedNames(), names);
    m_kernel.unplug(first);
    EXPECT_EQ(ctrl.EnumDevices(), 2);
    EXPECT_EQ(listedNames(), names);
}

}  // namespace
