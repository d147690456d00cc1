// The main dialog when the camera goes away, stops sending or cannot start: the dialog returns
// to its stopped state with the last picture, the operator gets one message with the cause,
// and a later start works once the camera is back. Over a scripted V4L2 device and over the
// simulated camera's unplug seam; the graph and its streaming thread are real.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "FakeV4L2Device.h"
#include "FocusHistory.h"
#include "MainDialogFixture.h"
#include "RovFcs/RovFcs.h"
#include "dshow/CaptureDevices.h"
#include "dshow/sources/V4L2Camera.h"
#include "support/TempDir.h"

using dshow::sources::V4L2Camera;

namespace {

using namespace std::chrono_literals;

struct Message {
    std::string text;
    std::string caption;
    UINT type;
};

// Every message box shown while it exists, answered with OK.
class MessageRecorder {
public:
    MessageRecorder() { arm(); }
    ~MessageRecorder() { userHookNextMessageBox(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Pumps the user-interface thread until count messages came (10 s at most).
    bool waitFor(size_t count) {
        for (auto until = std::chrono::steady_clock::now() + 10s;
             messages.size() < count && std::chrono::steady_clock::now() < until;) {
            userProcessPending();
            std::this_thread::sleep_for(5ms);
        }
        return messages.size() >= count;
    }

    std::vector<Message> messages;

private:
    void arm() {
        userHookNextMessageBox([this](const char* text, const char* caption, UINT type) {
            messages.push_back({text, caption, type});
            arm();
            return IDOK;
        });
    }
};

// Pumps the user-interface thread while the graph runs, until the history holds n more
// values (5 s at most).
void RunFrames(int n) {
    const int target = std::min(FocusHistory.Count() + n, 300);
    for (auto until = std::chrono::steady_clock::now() + 5s;
         FocusHistory.Count() < target && std::chrono::steady_clock::now() < until;) {
        userProcessPending();
        std::this_thread::sleep_for(5ms);
    }
}

void Pump(std::chrono::milliseconds time) {
    for (auto until = std::chrono::steady_clock::now() + time;
         std::chrono::steady_clock::now() < until;) {
        userProcessPending();
        std::this_thread::sleep_for(5ms);
    }
}

// The state the dialog must be in after the camera stopped: flag, button, graph, buffering.
void ExpectStopped(HWND dlg) {
    EXPECT_EQ(ImgAcqCtrl.m_nRunning, 0);
    EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "調整開始");
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_START_STOP), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    OAFilterState state = State_Running;
    ImgAcqCtrl.m_pMediaControl->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_TRUE(IsWindowVisible(dlg)) << "the dialog stays";
}

void ExpectRunning(HWND dlg) {
    EXPECT_EQ(ImgAcqCtrl.m_nRunning, 1);
    EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "停止");
    EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_START_STOP), BM_GETCHECK, 0, 0), BST_CHECKED);
}

void ExpectOneWarning(const MessageRecorder& recorder, const std::string& text) {
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, text);
    EXPECT_EQ(recorder.messages[0].caption, "Tessaro");
    EXPECT_EQ(recorder.messages[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
}

// The first byte of the latest ring image: what the live picture shows.
int LatestByte() {
    CLatestFrame latest(ImgAcqCtrl.m_FrameRing);
    return latest.Image() != nullptr ? static_cast<const BYTE*>(DibGetBits(latest.Image()))[0] : -1;
}

// The main dialog over a real graph and the focus library; the camera is the subclass's.
class CameraLoss : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        SetCurrentDirectoryA(dir.path().c_str());  // the focus library keeps its file here
        ASSERT_EQ(RovFcsInitialize(), ROV_OK);
        ASSERT_EQ(RovUtilInitialize(), ROV_OK);
        ImgAcqCtrl.m_nDeviceNo = 1;
        ImgAcqCtrl.m_nXsize = 640;
        ImgAcqCtrl.m_nYsize = 480;
    }
    void BuildGraph() {
        ImgAcqCtrl.EnumDevices();
        ASSERT_EQ(ImgAcqCtrl.BuildGraph(), 0);
        AdjustSettings.Set(settings);
    }
    void TearDown() override {
        ImgAcqCtrl.Teardown();
        RovUtilTerminate();
        RovFcsTerminate();
        MainDialogTest::TearDown();
    }

    // Runs the dialog; act's checks may return early, and the dialog is closed all the same.
    void RunAndClose(const std::function<void(HWND)>& act) {
        Run([&](CTessaroDlg&, HWND dlg) {
            act(dlg);
            userPressKey(dlg, VK_ESCAPE);
        });
    }

    CurrentDirectoryGuard startDir;
    TempDir dir;
};

// One V4L2 webcam on a scripted device, listed by the system device enumerator.
class ScriptedCameraLoss : public CameraLoss {
protected:
    void SetUp() override {
        CameraLoss::SetUp();
        m_device->add("/dev/video0", uvcWebcam());
        auto camera = V4L2Camera::open("/dev/video0", m_device);
        ASSERT_NE(camera, nullptr);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(dshow::createDeviceEnumeratorFactory(
                      [camera] { return dshow::CaptureSources{camera}; }, &factory),
                  S_OK);
        ASSERT_EQ(CoRegisterClassObject(CLSID_SystemDeviceEnum, factory, CLSCTX_ALL,
                                        REGCLS_MULTIPLEUSE, &m_cookie),
                  S_OK);
        factory->Release();
        BuildGraph();
    }
    void TearDown() override {
        CameraLoss::TearDown();
        CoRevokeClassObject(m_cookie);
    }

public:
    // Starts, and waits until the live picture shows the frame id.
    void StartAndShow(HWND dlg, BYTE id) {
        Click(dlg, IDC_START_STOP);
        ExpectRunning(dlg);
        m_device->play(frames({id}));
        for (auto until = std::chrono::steady_clock::now() + 5s;
             LatestByte() != id && std::chrono::steady_clock::now() < until;)
            Pump(5ms);
        EXPECT_EQ(LatestByte(), id);
    }

    std::shared_ptr<FakeV4L2Device> m_device = std::make_shared<FakeV4L2Device>();
    DWORD m_cookie = 0;
};

TEST_F(ScriptedCameraLoss, EachFailureStopsTheDialogWithOneMessageAndAStartWorksAgain) {
    struct Case {
        const char* what;
        std::function<void(ScriptedCameraLoss&, HWND)> fail;
        std::string message;
        std::function<void(FakeV4L2Device&)> cameraBack;
    };
    const Case cases[] = {
        {"unplugged while running",
         [](ScriptedCameraLoss& t, HWND dlg) {
             t.StartAndShow(dlg, 7);
             t.m_device->unplug();
         },
         "The camera stopped: camera disconnected", [](FakeV4L2Device& d) { d.plugBackIn(); }},
        {"two seconds without a frame",
         [](ScriptedCameraLoss& t, HWND dlg) {
             t.StartAndShow(dlg, 7);
             t.m_device->play(pollResult(FakeStep::Kind::PollTimeout));
         },
         "The camera stopped: the camera sent no picture for 2 seconds", nullptr},
        {"busy in another program at the start",
         [](ScriptedCameraLoss& t, HWND dlg) {
             t.m_device->failNext(VIDIOC_STREAMON, EBUSY);
             Click(dlg, IDC_START_STOP);
         },
         "The camera could not be started: camera busy: another program is using it", nullptr},
        {"too little USB bandwidth at the start",
         [](ScriptedCameraLoss& t, HWND dlg) {
             t.m_device->failNext(VIDIOC_STREAMON, ENOSPC);
             Click(dlg, IDC_START_STOP);
         },
         "The camera could not be started: not enough USB bandwidth: use a lower size or rate, or "
         "another USB port",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunAndClose([&](HWND dlg) {
            const int shownBefore = LatestByte();
            MessageRecorder recorder;
            c.fail(*this, dlg);
            ASSERT_TRUE(recorder.waitFor(1));
            Pump(300ms);  // nothing more follows
            ExpectOneWarning(recorder, c.message);
            ExpectStopped(dlg);
            EXPECT_EQ(LatestByte(),
                      c.message.find("stopped") != std::string::npos ? 7 : shownBefore)
                << "the live picture keeps its last frame";

            if (c.cameraBack)
                c.cameraBack(*m_device);
            StartAndShow(dlg, 9);
            Click(dlg, IDC_START_STOP);
            ExpectStopped(dlg);
            EXPECT_EQ(recorder.messages.size(), 1u);
        });
    }
}

// The operator stopping just as the camera goes: the late event is read and dropped.
TEST_F(ScriptedCameraLoss, ALossAfterTheOperatorStoppedShowsNothing) {
    RunAndClose([&](HWND dlg) {
        StartAndShow(dlg, 3);
        MessageRecorder recorder;
        m_device->unplug();
        Click(dlg, IDC_START_STOP);
        Pump(500ms);
        EXPECT_TRUE(recorder.messages.empty());
        ExpectStopped(dlg);
    });
}

// The simulated camera's seam behaves as an unplugged device after each start.
class SimulatedCameraLoss : public CameraLoss {
protected:
    void SetUp() override {
        CameraLoss::SetUp();
        ::setenv("TESSARO_SIM_CAMERAS", "1", 1);
        ::setenv("TESSARO_SIM_UNPLUG_AFTER", "1.5", 1);
        BuildGraph();
        ::unsetenv("TESSARO_SIM_UNPLUG_AFTER");
    }
};

TEST_F(SimulatedCameraLoss, TheUnpluggedCameraStopsTheDialogAndAStartStreamsAgain) {
    RunAndClose([&](HWND dlg) {
        MessageRecorder recorder;
        Click(dlg, IDC_START_STOP);
        ExpectRunning(dlg);
        RunFrames(2);
        ASSERT_GE(FocusHistory.Count(), 2);
        ASSERT_TRUE(recorder.waitFor(1));
        ExpectOneWarning(recorder, "The camera stopped: camera disconnected");
        ExpectStopped(dlg);
        const int kept = FocusHistory.Count();
        EXPECT_NE(LatestByte(), -1) << "the last picture stays";

        Click(dlg, IDC_START_STOP);
        ExpectRunning(dlg);
        RunFrames(2);
        EXPECT_GE(FocusHistory.Count(), 2) << "frames arrive again";
        EXPECT_LE(FocusHistory.Count(), kept + 2) << "the start emptied the graph";
        Click(dlg, IDC_START_STOP);
        ExpectStopped(dlg);
        Pump(200ms);
        EXPECT_EQ(recorder.messages.size(), 1u);
    });
}

}  // namespace
