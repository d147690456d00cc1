// The image-quality controls of a V4L2 camera against a scripted UVC webcam: which controls
// appear, menus as choices, flags, fresh values after every set, and refused sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "FakeV4L2Device.h"
#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::V4L2Camera;

namespace {

// Each test gets a FakeV4L2Device holding a uvcWebcam node at /dev/video0 and a camera opened on
// it. Subclasses change the node in adjust, which runs before the node is added and the camera
// opened.
class V4L2Controls : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = std::make_shared<FakeV4L2Device>();
        FakeNode node = uvcWebcam();
        // Continuous autofocus makes manual focus inactive, as UVC drivers do.
        m_device->afterSet = [](FakeNode& n, unsigned id, int value) {
            // Sets the inactive flag on Focus, Absolute whenever continuous autofocus is set to a
            // nonzero value, and clears it when autofocus is set to 0.
            if (id != V4L2_CID_FOCUS_AUTO)
                return;
            for (FakeControl& c : n.controls)
                if (c.query.id == V4L2_CID_FOCUS_ABSOLUTE)
                    c.query.flags = value ? (c.query.flags | V4L2_CTRL_FLAG_INACTIVE)
                                          : (c.query.flags & ~V4L2_CTRL_FLAG_INACTIVE);
        };
        adjust(node);
        m_device->add("/dev/video0", node);
        m_camera = V4L2Camera::open("/dev/video0", m_device);
        ASSERT_NE(m_camera, nullptr);
    }
    virtual void adjust(FakeNode&) {}

    // The index of the control named name, or npos.
    size_t indexOf(const std::string& name) const {
        const auto controls = m_camera->controls();
        // Searches the names through a projection; a missing name gives npos.
        const auto it = std::ranges::find(controls, name, &SourceControl::name);
        return it == controls.end() ? std::string::npos
                                    : static_cast<size_t>(it - controls.begin());
    }
    SourceControl control(const std::string& name) const {
        const size_t index = indexOf(name);
        EXPECT_NE(index, std::string::npos) << name;
        // A missing control returns an empty SourceControl, so the test can go on after the
        // recorded failure.
        return index == std::string::npos ? SourceControl{} : m_camera->controls()[index];
    }

    std::shared_ptr<FakeV4L2Device> m_device;
    std::shared_ptr<V4L2Camera> m_camera;
};

TEST_F(V4L2Controls, WalksUserAndCameraClassesShowingWhatThePageCanEdit) {
    std::vector<std::string> names;
    for (const SourceControl& c : m_camera->controls())
        names.push_back(c.name);
    // Class headings, disabled and write-only controls stay off the page.
    EXPECT_EQ(names, (std::vector<std::string>{"Brightness", "Auto Exposure", "Focus, Absolute",
                                               "Focus, Automatic Continuous"}));
}

TEST_F(V4L2Controls, MenuOffersOnlyTheNamedEntriesAndTranslatesChoices) {
    const size_t exposure = indexOf("Auto Exposure");
    SourceControl c = control("Auto Exposure");
    EXPECT_EQ(c.kind, SourceControl::Kind::Choice);
    // Choices index the named entries only, so device value 1 is choice 0 and device value 3 is
    // choice 1.
    EXPECT_EQ(c.choices, (std::vector<std::string>{"Manual Mode", "Aperture Priority Mode"}));
    EXPECT_EQ(c.minimum, 0);
    EXPECT_EQ(c.maximum, 1);
    EXPECT_EQ(c.value, 1) << "device value 3 is the second choice";
    EXPECT_EQ(c.defaultValue, 1);

    EXPECT_EQ(m_camera->setControl(exposure, 0), S_OK);
    EXPECT_EQ(m_device->controlValue(V4L2_CID_EXPOSURE_AUTO), 1);
    EXPECT_EQ(m_camera->controls()[exposure].value, 0);
    EXPECT_EQ(m_camera->setControl(exposure, 1), S_OK);
    EXPECT_EQ(m_device->controlValue(V4L2_CID_EXPOSURE_AUTO), 3);
    // Choice 7 is clamped to choice 1 and sent as device value 3.
    EXPECT_EQ(m_camera->setControl(exposure, 7), S_OK) << "clamped to the last choice";
    EXPECT_EQ(m_device->controlValue(V4L2_CID_EXPOSURE_AUTO), 3);
}

TEST_F(V4L2Controls, InactiveFocusFollowsAutofocusAfterEverySet) {
    EXPECT_EQ(control("Focus, Absolute").flags, unsigned(SourceControl::Disabled));
    // Autofocus starts on; setting it to 0 makes the hook clear the inactive flag, and the camera
    // shows the new flag.
    EXPECT_EQ(m_camera->setControl(indexOf("Focus, Automatic Continuous"), 0), S_OK);
    EXPECT_EQ(control("Focus, Absolute").flags, 0u);
    EXPECT_EQ(m_camera->setControl(indexOf("Focus, Absolute"), 123), S_OK);
    EXPECT_EQ(control("Focus, Absolute").value, 123);
    EXPECT_EQ(m_camera->setControl(indexOf("Focus, Automatic Continuous"), 1), S_OK);
    EXPECT_EQ(control("Focus, Absolute").flags, unsigned(SourceControl::Disabled));
}

TEST_F(V4L2Controls, ValuesTheDeviceChangedByItselfAreReadAgainAfterASet) {
    // The driver moved brightness (e.g. an automatic mode) since the list was read.
    m_device->afterSet = [](FakeNode& n, unsigned id, int) {
        // controls[1] is brightness; setting autofocus moves it to 40, which the camera must read
        // again.
        if (id == V4L2_CID_FOCUS_AUTO)
            n.controls[1].value = 40;
    };
    ASSERT_EQ(m_camera->setControl(indexOf("Focus, Automatic Continuous"), 0), S_OK);
    EXPECT_EQ(control("Brightness").value, 40);
}

TEST_F(V4L2Controls, RefusedSetKeepsTheValueAndSaysWhy) {
    const size_t brightness = indexOf("Brightness");
    // Each refusal fails the set with its errno in the HRESULT and leaves the shown value at 0.
    for (int error : {EACCES, EINVAL, EBUSY}) {
        m_device->failNext(VIDIOC_S_CTRL, error);
        const HRESULT hr = m_camera->setControl(brightness, 30);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_EQ(captureErrno(hr), error) << std::hex << hr;
        EXPECT_EQ(m_camera->controls()[brightness].value, 0) << "errno " << error;
    }
    // EINTR on the next two sets: the set is retried and succeeds.
    m_device->failNext(VIDIOC_S_CTRL, EINTR, 2);
    EXPECT_EQ(m_camera->setControl(brightness, 30), S_OK) << "an interrupted set is retried";
    EXPECT_EQ(m_camera->controls()[brightness].value, 30);
    // An index beyond the controls is E_INVALIDARG.
    EXPECT_EQ(m_camera->setControl(99, 0), E_INVALIDARG);
}

// The image-quality page shows what the device says and passes a refusal on with its cause.
TEST_F(V4L2Controls, ThePageShowsFlagsChoicesAndRefusals) {
    using com::ComPtr;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        ComPtr<IBaseFilter> filter;
        // The capture filter wraps this camera; SetObjects binds the page to it.
        ASSERT_EQ(dshow::createCaptureFilter(m_camera, filter.put()), S_OK);
        ComPtr<IPropertyPageModel> page;
        ASSERT_EQ(CoCreateInstance(CLSID_ImageQualityPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPropertyPageModel, page.putVoid()),
                  S_OK);
        IUnknown* objects[] = {filter.get()};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        PAGE_CONTROL c{};
        ASSERT_EQ(page->GetControl(static_cast<ULONG>(indexOf("Focus, Absolute")), &c), S_OK);
        EXPECT_EQ(c.flags, DWORD(PAGE_CONTROL_FLAG_DISABLED));
        const auto exposure = static_cast<ULONG>(indexOf("Auto Exposure"));
        ASSERT_EQ(page->GetControl(exposure, &c), S_OK);
        EXPECT_EQ(c.choiceCount, 2u);
        EXPECT_EQ(c.flags, 0u);

        // SetValue only stages the value; Apply sends it, after which the device holds 1.
        ASSERT_EQ(page->SetValue(exposure, 0), S_OK);
        ASSERT_EQ(page->Apply(), S_OK);
        EXPECT_EQ(m_device->controlValue(V4L2_CID_EXPOSURE_AUTO), 1);

        m_device->failNext(VIDIOC_S_CTRL, EBUSY);
        ASSERT_EQ(page->SetValue(exposure, 1), S_OK);
        // The EBUSY refusal comes back from Apply with its errno, and the page shows the value the
        // device kept.
        EXPECT_EQ(captureErrno(page->Apply()), EBUSY);
        ASSERT_EQ(page->GetControl(exposure, &c), S_OK);
        EXPECT_EQ(c.value, 0) << "the page shows the value the device kept";
        // Objects are released before the page goes out of scope and before CoUninitialize.
        page->SetObjects(0, nullptr);
    }
    CoUninitialize();
}

// A control the camera does not answer for is left out, and every control after it shown:
// one in the user class before the focus controls, and the first of the camera class, far
// from the last user control.
TEST(V4L2ControlWalk, AControlThatFailsToAnswerIsSkipped) {
    struct Case {
        unsigned failing;
        std::vector<std::string> shown;
    };
    // The failing control is the first user control in one case and the first camera-class control
    // in the other.
    const Case cases[] = {
        {V4L2_CID_BRIGHTNESS, {"Auto Exposure", "Focus, Absolute", "Focus, Automatic Continuous"}},
        {V4L2_CID_EXPOSURE_AUTO, {"Brightness", "Focus, Absolute", "Focus, Automatic Continuous"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.failing);
        auto device = std::make_shared<FakeV4L2Device>();
        FakeNode node = uvcWebcam();
        // A driver control far beyond the standard ones, after the failing one.
        FakeControl led = node.controls[1];
        // The LED control is placed 0x1000 past the camera class base, far beyond the standard
        // ids.
        led.query.id = V4L2_CID_CAMERA_CLASS_BASE + 0x1000;
        std::strcpy(reinterpret_cast<char*>(led.query.name), "LED Brightness");
        node.controls.push_back(led);
        for (FakeControl& control : node.controls)
            if (control.query.id == c.failing)
                control.queryError = EIO;
        device->add("/dev/video0", node);
        auto camera = V4L2Camera::open("/dev/video0", device);
        ASSERT_NE(camera, nullptr);
        std::vector<std::string> names;
        for (const SourceControl& control : camera->controls())
            names.push_back(control.name);
        std::vector<std::string> expected = c.shown;
        // The LED control is expected last in both cases, so the walk goes on past the failed
        // control.
        expected.push_back("LED Brightness");
        EXPECT_EQ(names, expected);
    }
}

// A control whose value cannot be read back shows the value it was set to, not the old one.
TEST_F(V4L2Controls, AValueThatCannotBeReadBackShowsWhatWasSet) {
    const size_t focus = indexOf("Focus, Absolute");
    // After any set, reading Focus, Absolute fails with EIO.
    m_device->afterSet = [](FakeNode& n, unsigned, int) {
        for (FakeControl& c : n.controls)
            c.readError = c.query.id == V4L2_CID_FOCUS_ABSOLUTE ? EIO : 0;
    };
    ASSERT_EQ(m_camera->setControl(focus, 10), S_OK);
    EXPECT_EQ(m_device->controlValue(V4L2_CID_FOCUS_ABSOLUTE), 10);
    EXPECT_EQ(control("Focus, Absolute").value, 10);
    ASSERT_EQ(m_camera->setControl(focus, 251), S_OK);
    // 251 is clamped to 250 before it is sent, and the shown value is the clamped one.
    EXPECT_EQ(control("Focus, Absolute").value, 250) << "clamped to the range";
}

class V4L2ControlFlags : public V4L2Controls {
    void adjust(FakeNode& node) override {
        // controls[1] is brightness and controls[6] is continuous autofocus in uvcWebcam's list.
        node.controls[1].query.flags |= V4L2_CTRL_FLAG_READ_ONLY;  // brightness
        node.controls[6].query.flags |= V4L2_CTRL_FLAG_GRABBED;    // focus automatic
    }
};

TEST_F(V4L2ControlFlags, ReadOnlyAndGrabbedControlsAreShownNotEditable) {
    EXPECT_EQ(control("Brightness").flags, unsigned(SourceControl::ReadOnly));
    // Grabbed shows as ReadOnly, just as read-only does, and a set on a read-only control fails
    // with EACCES.
    EXPECT_EQ(control("Focus, Automatic Continuous").flags, unsigned(SourceControl::ReadOnly));
    EXPECT_EQ(captureErrno(m_camera->setControl(indexOf("Brightness"), 3)), EACCES);
}

class V4L2ControlsWithoutWalk : public V4L2Controls {
    // With walksControls false the node answers no walk, yet the same four controls are found.
    void adjust(FakeNode& node) override { node.walksControls = false; }
};

TEST_F(V4L2ControlsWithoutWalk, ADriverThatCannotWalkStillHasItsStandardControlsListed) {
    EXPECT_EQ(m_camera->controls().size(), 4u);
    EXPECT_NE(indexOf("Focus, Absolute"), std::string::npos);
}

}  // namespace
