// The property frame: pages of a test model of our own and the simulated camera's pages,
// operated through the frame's driver inside its modal loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestClasses.h"
#include "dshow/CaptureSource.h"
#include "dshow/CaptureDevices.h"
#include "dshow/sources/SimulatedCamera.h"
#include "platform/com/ComScope.h"
#include "user/ResourceStore.h"
#include "user/User.h"
#include "testing/UserDrivers.h"
#include "olepro/OlePro.h"
#include "testing/PropertyFrameDriver.h"
#include "dshow/CaptureErrors.h"
#include "user/Toolkit.h"

using com::ComObject;
using com::ComPtr;

namespace {

const CLSID TestPageA = {
    0x6a1f0c11, 0x2b3d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x01}};
const CLSID TestPageB = {
    0x6a1f0c11, 0x2b3d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x02}};
const CLSID Unregistered = {
    0x6a1f0c11, 0x2b3d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xff}};

PAGE_CONTROL control(PAGE_CONTROL_KIND kind, const char* name, LONG minimum, LONG maximum,
                     LONG value, LONG defaultValue, DWORD flags = 0) {
    PAGE_CONTROL c{};
    c.kind = kind;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.minimum = minimum;
    c.maximum = maximum;
    c.step = 1;
    c.value = value;
    c.defaultValue = defaultValue;
    c.choiceCount = kind == PAGE_CONTROL_CHOICE ? static_cast<ULONG>(maximum + 1) : 0;
    c.flags = flags;
    return c;
}

// What a test page offers, and what the frame did with it.
struct PageScript {
    std::string title = "Test";
    std::vector<PAGE_CONTROL> controls;
    HRESULT objectsResult = S_OK;                 // SetObjects' answer to objects
    HRESULT applyResult = S_OK;                   // a refusal keeps the device's values
    std::function<void(PageScript&)> afterApply;  // the device's own reaction to an apply

    std::vector<std::map<ULONG, LONG>> applies;  // the pending values at each Apply
    int objectsGiven = 0;
    int released = 0;
};

class TestPage final : public ComObject<IPropertyPageModel> {
public:
    explicit TestPage(std::shared_ptr<PageScript> script) : m_script(std::move(script)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IPropertyPageModel>(riid, ppv, IID_IPropertyPageModel);
    }
    HRESULT SetObjects(ULONG count, IUnknown** objects) override {
        m_pending.clear();
        if (count == 0) {
            ++m_script->released;
            return S_OK;
        }
        ++m_script->objectsGiven;
        return objects && objects[0] ? m_script->objectsResult : E_POINTER;
    }
    HRESULT GetTitle(LPSTR title, ULONG cb) override {
        std::snprintf(title, cb, "%s", m_script->title.c_str());
        return S_OK;
    }
    HRESULT GetControlCount(ULONG* count) override {
        *count = static_cast<ULONG>(m_script->controls.size());
        return S_OK;
    }
    HRESULT GetControl(ULONG index, PAGE_CONTROL* c) override {
        if (index >= m_script->controls.size())
            return E_INVALIDARG;
        *c = m_script->controls[index];
        if (auto pending = m_pending.find(index); pending != m_pending.end())
            c->value = pending->second;
        return S_OK;
    }
    HRESULT GetChoiceText(ULONG index, ULONG choice, LPSTR text, ULONG cb) override {
        std::snprintf(text, cb, "choice %u", static_cast<unsigned>(choice));
        return S_OK;
    }
    HRESULT SetValue(ULONG index, LONG value) override {
        if (index >= m_script->controls.size())
            return E_INVALIDARG;
        const PAGE_CONTROL& c = m_script->controls[index];
        m_pending[index] = std::clamp(value, c.minimum, c.maximum);
        return S_OK;
    }
    HRESULT IsPageDirty() override { return m_pending.empty() ? S_FALSE : S_OK; }
    // As the camera's own pages: a capture device's refusal in its own words.
    HRESULT GetErrorText(HRESULT error, LPSTR text, ULONG cb) override {
        std::snprintf(text, cb, "%s", captureErrno(error) ? captureErrorText(error).c_str() : "");
        return captureErrno(error) ? S_OK : S_FALSE;
    }
    HRESULT Apply() override {
        m_script->applies.push_back(m_pending);
        if (SUCCEEDED(m_script->applyResult)) {
            for (auto [index, value] : m_pending)
                m_script->controls[index].value = value;
        }
        m_pending.clear();
        if (m_script->afterApply)
            m_script->afterApply(*m_script);
        return m_script->applyResult;
    }

private:
    std::shared_ptr<PageScript> m_script;
    std::map<ULONG, LONG> m_pending;
};

Creator pageOf(std::shared_ptr<PageScript> script) {
    return [script](REFIID riid, void** ppv) {
        auto* page = new TestPage(script);
        HRESULT hr = page->QueryInterface(riid, ppv);
        page->Release();
        return hr;
    };
}

class Edited final : public ComObject<IUnknown> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IUnknown>(riid, ppv, IID_IUnknown);
    }
};

using Drive = std::function<void(PropertyFrameDriver&)>;

class PropertyFrame : public ComScope {
protected:
    void SetUp() override {
        ComScope::SetUp();
        m_object = ComPtr<IUnknown>::attach(new Edited);
    }
    void TearDown() override {
        setPropertyFrameDriver(nullptr);
        userHookNextMessageBox(nullptr);
        m_object.reset();
        ComScope::TearDown();
    }

    // Opens the frame on one object with pages, drives it, and says whether it was shown.
    HRESULT open(std::vector<CLSID> pages, const Drive& drive, LPCOLESTR caption = nullptr,
                 HWND owner = nullptr) {
        m_shown = false;
        setPropertyFrameDriver([&](PropertyFrameDriver& frame) {
            m_shown = true;
            drive(frame);
        });
        IUnknown* objects[] = {m_object.get()};
        return OleCreatePropertyFrame(owner, 30, 30, caption, 1, objects,
                                      static_cast<ULONG>(pages.size()), pages.data(), 0, 0,
                                      nullptr);
    }

    ComPtr<IUnknown> m_object;
    bool m_shown = false;
};

// A page of a slider, a check box and a drop-down list, as an image-quality page has.
std::shared_ptr<PageScript> qualityScript() {
    auto script = std::make_shared<PageScript>();
    script->title = "Quality";
    script->controls = {control(PAGE_CONTROL_SLIDER, "Level", -10, 90, 5, 20),
                        control(PAGE_CONTROL_CHECK, "Auto", 0, 1, 0, 1),
                        control(PAGE_CONTROL_CHOICE, "Mode", 0, 2, 1, 0)};
    return script;
}

// A modeless dialog of the template's controls for a frame to open over; default handling only.
HWND createOwner(const DialogTemplate& t) {
    return CreateDialogIndirectParamA(
        nullptr, &t, nullptr,
        [](HWND d, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(d, m, w, l); }, 0);
}

// A page of one drop-down list, as the stream-format page is.
std::shared_ptr<PageScript> formatScript() {
    auto script = std::make_shared<PageScript>();
    script->title = "Format";
    script->controls = {control(PAGE_CONTROL_CHOICE, "Size", 0, 3, 0, 0)};
    return script;
}

}  // namespace

TEST_F(PropertyFrame, RefusesBadArgumentsWithoutShowing) {
    ClassOverride page(TestPageA, pageOf(qualityScript()));
    CLSID pages[] = {TestPageA};
    IUnknown* objects[] = {m_object.get()};
    IUnknown* none[] = {nullptr};
    struct Case {
        const char* what;
        ULONG cObjects;
        LPUNKNOWN* ppUnk;
        ULONG cPages;
        LPCLSID clsids;
    } cases[] = {
        {"no objects", 0, objects, 1, pages},      {"no object array", 1, nullptr, 1, pages},
        {"a NULL object", 1, none, 1, pages},      {"no pages", 1, objects, 0, pages},
        {"no page array", 1, objects, 1, nullptr},
    };
    setPropertyFrameDriver([](PropertyFrameDriver&) { ADD_FAILURE() << "frame shown"; });
    for (const Case& c : cases) {
        EXPECT_EQ(OleCreatePropertyFrame(nullptr, 30, 30, nullptr, c.cObjects, c.ppUnk, c.cPages,
                                         c.clsids, 0, 0, nullptr),
                  E_INVALIDARG)
            << c.what;
    }
}

TEST_F(PropertyFrame, FailsWhenNoPageCanBeCreated) {
    auto refusing = formatScript();
    refusing->objectsResult = E_NOINTERFACE;
    ClassOverride page(TestPageA, pageOf(refusing));
    EXPECT_EQ(open({Unregistered, TestPageA}, [](PropertyFrameDriver&) {}), E_FAIL);
    EXPECT_FALSE(m_shown);
    EXPECT_EQ(refusing->objectsGiven, 1);
    EXPECT_EQ(refusing->released, 1) << "a page that refused its objects lets them go";
}

TEST_F(PropertyFrame, ShowsOneTabPerCreatedPageWithItsControls) {
    auto quality = qualityScript();
    quality->controls.push_back(
        control(PAGE_CONTROL_SLIDER, "Exposure", 1, 100, 50, 50, PAGE_CONTROL_FLAG_DISABLED));
    quality->controls.push_back(
        control(PAGE_CONTROL_CHECK, "Locked", 0, 1, 1, 1, PAGE_CONTROL_FLAG_READONLY));
    auto format = formatScript();
    ClassOverride a(TestPageA, pageOf(quality));
    ClassOverride b(TestPageB, pageOf(format));
    EXPECT_EQ(
        open({TestPageA, Unregistered, TestPageB},
             [&](PropertyFrameDriver& frame) {
                 EXPECT_EQ(frame.caption(), "Quality のプロパティ") << "named after the first page";
                 ASSERT_EQ(frame.pageCount(), 2) << "the class that cannot be created is left out";
                 EXPECT_EQ(frame.pageTitle(0), "Quality");
                 EXPECT_EQ(frame.pageTitle(1), "Format");
                 ASSERT_EQ(frame.controlCount(0), 5);

                 PropertyFrameControl level = frame.control(0, 0);
                 EXPECT_EQ(level.kind, static_cast<DWORD>(PAGE_CONTROL_SLIDER));
                 EXPECT_EQ(level.name, "Level");
                 EXPECT_EQ(level.value, 5);
                 EXPECT_EQ(level.valueText, "5") << "the value beside the slider";
                 EXPECT_EQ(frame.control(0, 1).value, 0);
                 PropertyFrameControl mode = frame.control(0, 2);
                 EXPECT_EQ(mode.choices,
                           (std::vector<std::string>{"choice 0", "choice 1", "choice 2"}));
                 EXPECT_EQ(mode.valueText, "choice 1");
                 for (int i = 0; i < 3; ++i)
                     EXPECT_TRUE(frame.control(0, i).enabled) << i;
                 EXPECT_FALSE(frame.control(0, 3).enabled) << "disabled by the device";
                 EXPECT_FALSE(frame.control(0, 4).enabled) << "read-only";
                 EXPECT_EQ(frame.control(0, 4).value, 1);

                 frame.setControl(0, 3, 99);
                 EXPECT_EQ(frame.control(0, 3).value, 50) << "a greyed control does not move";
                 EXPECT_FALSE(frame.applyEnabled());
                 frame.pressOk();
                 EXPECT_FALSE(frame.isOpen());
             }),
        S_OK);
    EXPECT_TRUE(m_shown);
    EXPECT_TRUE(quality->applies.empty()) << "nothing to apply";
    EXPECT_EQ(quality->released, 1);
    EXPECT_EQ(format->released, 1);
}

TEST_F(PropertyFrame, CaptionAndPositionFollowThePlatform) {
    ClassOverride page(TestPageA, pageOf(formatScript()));
    EXPECT_EQ(open(
                  {TestPageA},
                  [](PropertyFrameDriver& frame) {
                      EXPECT_EQ(frame.caption(), "カメラ のプロパティ");
                      POINT at = frame.position();
                      EXPECT_EQ(at.x, 30) << "no owner: from the screen's corner";
                      EXPECT_EQ(at.y, 30);
                  },
                  u"カメラ"),
              S_OK);
    EXPECT_TRUE(m_shown);
}

TEST_F(PropertyFrame, OpensOverItsDisabledOwner) {
    static const DialogTemplate ownerTemplate = {
        1, "Owner",        60, 40,      200, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE,
        0, "MS UI Gothic", 9,  nullptr, 0};
    HWND owner = createOwner(ownerTemplate);
    ASSERT_NE(owner, nullptr);
    userProcessPending();
    ClassOverride page(TestPageA, pageOf(formatScript()));
    POINT expected{30, 30};
    ASSERT_TRUE(ClientToScreen(owner, &expected));
    EXPECT_EQ(open(
                  {TestPageA},
                  [&](PropertyFrameDriver& frame) {
                      const POINT at = frame.position();
                      EXPECT_EQ(at.x, expected.x) << "30 pixels into the owner's client area";
                      EXPECT_EQ(at.y, expected.y);
                      EXPECT_FALSE(IsWindowEnabled(owner)) << "modal to its owner";
                      frame.setControl(0, 0, 1);
                      EXPECT_TRUE(frame.applyEnabled()) << "the frame itself takes input";
                      frame.pressOk();
                      EXPECT_FALSE(frame.isOpen());
                  },
                  nullptr, owner),
              S_OK);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

// Esc closes the frame, and the keyboard is back where it was: the owner's edit that had the
// focus has it again, and a real Up key steps it through its up-down.
TEST_F(PropertyFrame, EscClosesItAndTheFocusedControlHasTheKeyboardAgain) {
    constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
    static const DialogItemTemplate items[] = {
        {12, WC_EDITA, "", 10, 10, 40, 15, Child | WS_TABSTOP, WS_EX_CLIENTEDGE, 0},
        {10, WC_EDITA, "5", 10, 40, 40, 15, Child | WS_TABSTOP, WS_EX_CLIENTEDGE, 0},
        {11, UPDOWN_CLASSA, "", 50, 40, 10, 15,
         Child | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 0},
    };
    static const DialogTemplate ownerTemplate = {
        1, "Owner",        60, 40,    200, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE,
        0, "MS UI Gothic", 9,  items, 3};
    HWND owner = createOwner(ownerTemplate);
    ASSERT_NE(owner, nullptr);
    SendMessageA(GetDlgItem(owner, 11), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    HWND edit = GetDlgItem(owner, 10);
    SetFocus(edit);  // not the first tab stop, which a dialog would take anyway
    // The pointer off every window: keys then go where the keyboard focus is, not under it.
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    ASSERT_EQ(GetFocus(), edit);
    auto until = [](const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            userProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    ClassOverride page(TestPageA, pageOf(formatScript()));
    EXPECT_EQ(open(
                  {TestPageA},
                  [&](PropertyFrameDriver& frame) {
                      EXPECT_TRUE(userRealKey(VK_ESCAPE));
                      until([&] { return !frame.isOpen(); });
                      EXPECT_FALSE(frame.isOpen());
                  },
                  nullptr, owner),
              S_OK);
    userProcessPending();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(userRealKey(VK_UP));
    until([&] { return GetDlgItemInt(owner, 10, nullptr, TRUE) != 5; });
    EXPECT_EQ(GetDlgItemInt(owner, 10, nullptr, TRUE), 6u);
    DestroyWindow(owner);
}

// Events until done() holds or about three seconds have passed.
void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A real key, then events until the keyboard has left the control that had it.
std::string focusAfterKey(PropertyFrameDriver& frame, UINT vk,
                          RealModifier modifier = RealModifier::None) {
    const std::string from = frame.focus();
    if (!userRealKey(vk, modifier))
        return "no key";
    settle([&] { return frame.focus() != from; });
    return frame.focus();
}

// With no window manager to lend the frame its keyboard handling, Tab goes round every
// control of the page and the frame's buttons, Shift+Tab the same way back, and Enter on a
// control confirms the frame as OK does: a new size is chosen and taken by keyboard alone.
// Over an owner that has the keyboard, as the program opens it, and over none.
TEST_F(PropertyFrame, KeyboardReachesEveryControlAndEnterConfirms) {
    static const DialogItemTemplate items[] = {{10, WC_EDITA, "5", 10, 10, 40, 15,
                                                WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                                WS_EX_CLIENTEDGE, 0}};
    static const DialogTemplate ownerTemplate = {
        1, "Owner",        60, 40,    200, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE,
        0, "MS UI Gothic", 9,  items, 1};
    for (bool owned : {true, false}) {
        SCOPED_TRACE(owned ? "over an owner" : "without an owner");
        auto quality = qualityScript();
        auto format = formatScript();
        ClassOverride a(TestPageA, pageOf(quality));
        ClassOverride b(TestPageB, pageOf(format));
        HWND owner = owned ? createOwner(ownerTemplate) : nullptr;
        ASSERT_EQ(owner != nullptr, owned);
        ASSERT_TRUE(userRealMove(nullptr, 0, 0));
        EXPECT_EQ(
            open(
                {TestPageA, TestPageB},
                [&](PropertyFrameDriver& frame) {
                    const std::vector<std::string> round = {"tabs",      "control 0", "control 1",
                                                            "control 2", "既定値",    "OK",
                                                            "キャンセル"};
                    settle([&] { return !frame.focus().empty(); });
                    const auto at = std::find(round.begin(), round.end(), frame.focus());
                    ASSERT_NE(at, round.end()) << "first focus: " << frame.focus();
                    size_t index = static_cast<size_t>(at - round.begin());
                    for (size_t i = 0; i < round.size(); ++i) {
                        index = (index + 1) % round.size();
                        EXPECT_EQ(focusAfterKey(frame, VK_TAB), round[index]);
                    }
                    for (size_t i = 0; i < round.size(); ++i) {
                        index = (index + round.size() - 1) % round.size();
                        EXPECT_EQ(focusAfterKey(frame, VK_TAB, RealModifier::Shift), round[index]);
                    }
                    EXPECT_TRUE(frame.savePng("/tmp/tessaro-property-frame-keyboard.png"));
                    // To the tabs, on to the format page, into its list, a new size.
                    while (frame.focus() != "tabs" && index-- > 0)
                        focusAfterKey(frame, VK_TAB, RealModifier::Shift);
                    ASSERT_EQ(frame.focus(), "tabs");
                    ASSERT_TRUE(userRealKey(VK_RIGHT));
                    settle([&] { return frame.currentPage() == 1; });
                    ASSERT_EQ(frame.currentPage(), 1);
                    EXPECT_EQ(focusAfterKey(frame, VK_TAB), "control 0");
                    ASSERT_TRUE(userRealKey(VK_DOWN));
                    settle([&] { return frame.control(1, 0).value == 1; });
                    EXPECT_EQ(frame.control(1, 0).value, 1);
                    EXPECT_EQ(frame.focus(), "control 0");
                    ASSERT_TRUE(userRealKey(VK_RETURN));
                    settle([&] { return !frame.isOpen(); });
                    EXPECT_FALSE(frame.isOpen());
                },
                nullptr, owner),
            S_OK);
        if (owner)
            DestroyWindow(owner);
        ASSERT_EQ(format->applies.size(), 1u);
        EXPECT_EQ(format->applies[0], (std::map<ULONG, LONG>{{0, 1}}));
        EXPECT_EQ(format->controls[0].value, 1);
    }
}

TEST_F(PropertyFrame, ApplyIsGreyedUntilAValueIsPendingAndAppliesIt) {
    auto format = formatScript();
    ClassOverride page(TestPageA, pageOf(format));
    EXPECT_EQ(open({TestPageA},
                   [&](PropertyFrameDriver& frame) {
                       EXPECT_FALSE(frame.applyEnabled());
                       frame.pressApply();
                       EXPECT_TRUE(format->applies.empty()) << "a greyed button does nothing";

                       frame.setControl(0, 0, 2);
                       EXPECT_EQ(frame.control(0, 0).valueText, "choice 2");
                       EXPECT_TRUE(frame.applyEnabled());
                       EXPECT_TRUE(format->applies.empty()) << "a format is applied on Apply only";
                       frame.pressApply();
                       ASSERT_EQ(format->applies.size(), 1u);
                       EXPECT_EQ(format->applies[0], (std::map<ULONG, LONG>{{0, 2}}));
                       EXPECT_FALSE(frame.applyEnabled());
                       EXPECT_TRUE(frame.isOpen());

                       frame.setControl(0, 0, 3);
                       frame.pressOk();  // applies what is pending, then closes
                       EXPECT_FALSE(frame.isOpen());
                   }),
              S_OK);
    ASSERT_EQ(format->applies.size(), 2u);
    EXPECT_EQ(format->applies[1], (std::map<ULONG, LONG>{{0, 3}}));
    EXPECT_EQ(format->controls[0].value, 3);
    EXPECT_EQ(format->released, 1);
}

TEST_F(PropertyFrame, CancelAndTheCloseBoxDiscardPendingValues) {
    for (bool closeBox : {false, true}) {
        auto format = formatScript();
        ClassOverride page(TestPageA, pageOf(format));
        EXPECT_EQ(open({TestPageA},
                       [&](PropertyFrameDriver& frame) {
                           frame.setControl(0, 0, 1);
                           closeBox ? frame.pressCloseBox() : frame.pressCancel();
                           EXPECT_FALSE(frame.isOpen());
                       }),
                  S_OK);
        EXPECT_TRUE(format->applies.empty()) << (closeBox ? "close box" : "Cancel");
        EXPECT_EQ(format->controls[0].value, 0);
        EXPECT_EQ(format->released, 1);
    }
}

TEST_F(PropertyFrame, AFrameLeftOpenByItsDriverIsCancelled) {
    auto format = formatScript();
    ClassOverride page(TestPageA, pageOf(format));
    EXPECT_EQ(open({TestPageA}, [](PropertyFrameDriver& frame) { frame.setControl(0, 0, 1); }),
              S_OK);
    EXPECT_TRUE(format->applies.empty());
    EXPECT_EQ(format->released, 1);
}

TEST_F(PropertyFrame, ImageQualityChangesApplyWhileTheSliderMoves) {
    auto quality = qualityScript();
    ClassOverride page(TestPageA, pageOf(quality));
    EXPECT_EQ(open({TestPageA},
                   [&](PropertyFrameDriver& frame) {
                       for (LONG position : {10, 11, 12}) {
                           frame.setControl(0, 0, position);
                           EXPECT_EQ(quality->controls[0].value, position) << "applied at once";
                           EXPECT_EQ(frame.control(0, 0).valueText, std::to_string(position));
                       }
                       frame.setControl(0, 0, 500);
                       EXPECT_EQ(quality->controls[0].value, 90) << "the slider stops at its end";
                       frame.setControl(0, 1, 1);
                       EXPECT_EQ(quality->controls[1].value, 1);
                       EXPECT_FALSE(frame.applyEnabled()) << "nothing left pending";
                       frame.pressCancel();
                   }),
              S_OK);
    EXPECT_EQ(quality->applies.size(), 5u);
    EXPECT_EQ(quality->controls[0].value, 90) << "applied changes stay after Cancel";
}

TEST_F(PropertyFrame, DefaultButtonRestoresTheEditableControlsOfItsPage) {
    auto quality = qualityScript();
    quality->controls.push_back(
        control(PAGE_CONTROL_SLIDER, "Gain", 0, 10, 7, 0, PAGE_CONTROL_FLAG_DISABLED));
    auto format = formatScript();
    format->controls[0] = control(PAGE_CONTROL_CHOICE, "Size", 0, 3, 2, 1);
    ClassOverride a(TestPageA, pageOf(quality));
    ClassOverride b(TestPageB, pageOf(format));
    EXPECT_EQ(open({TestPageA, TestPageB},
                   [&](PropertyFrameDriver& frame) {
                       frame.pressDefault(0);
                       EXPECT_EQ(frame.control(0, 0).value, 20);
                       EXPECT_EQ(frame.control(0, 1).value, 1);
                       EXPECT_EQ(frame.control(0, 2).value, 0);
                       EXPECT_EQ(frame.control(1, 0).value, 2) << "another page keeps its values";
                       frame.pressDefault(1);
                       EXPECT_EQ(frame.control(1, 0).value, 1);
                       EXPECT_TRUE(frame.applyEnabled()) << "the format waits for Apply";
                       frame.pressCancel();
                   }),
              S_OK);
    ASSERT_EQ(quality->applies.size(), 1u) << "one apply for the whole page";
    EXPECT_EQ(quality->applies[0], (std::map<ULONG, LONG>{{0, 20}, {1, 1}, {2, 0}}))
        << "the greyed gain stays";
    EXPECT_EQ(quality->controls[3].value, 7);
    EXPECT_TRUE(format->applies.empty());
}

TEST_F(PropertyFrame, ARefusedApplyIsReportedAndKeepsTheFrameOpen) {
    struct Case {
        HRESULT refusal;
        const char* named;  // what the message says of it
    } cases[] = {
        {E_ACCESSDENIED, "0x80070005"},
        {captureError(EBUSY), "another program is using it"},
    };
    for (const Case& c : cases) {
        auto format = formatScript();
        format->applyResult = c.refusal;
        ClassOverride page(TestPageA, pageOf(format));
        std::vector<std::string> messages;
        EXPECT_EQ(
            open({TestPageA},
                 [&](PropertyFrameDriver& frame) {
                     frame.setControl(0, 0, 2);
                     userHookNextMessageBox([&](const char* text, const char* caption, UINT type) {
                         messages.push_back(text);
                         EXPECT_STREQ(caption, "Format のプロパティ");
                         EXPECT_EQ(type & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
                         return IDOK;
                     });
                     frame.pressOk();
                     EXPECT_TRUE(frame.isOpen()) << "OK with a refusal stays open";
                     EXPECT_EQ(frame.control(0, 0).value, 0) << "the device's value is shown again";
                     frame.pressCancel();
                 }),
            S_OK);
        ASSERT_EQ(messages.size(), 1u) << c.named;
        EXPECT_NE(messages[0].find("Format"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.named), std::string::npos) << messages[0];
    }
}

// A live change the device refuses is reported once: the slider let go at the value the page
// moved it back to is no second change.
TEST_F(PropertyFrame, ARefusedLiveChangeGivesOneMessageAndShowsTheKeptValue) {
    auto quality = qualityScript();
    quality->applyResult = captureError(EIO);
    ClassOverride page(TestPageA, pageOf(quality));
    std::vector<std::string> messages;
    EXPECT_EQ(open({TestPageA},
                   [&](PropertyFrameDriver& frame) {
                       userHookNextMessageBox([&](const char* text, const char*, UINT) {
                           messages.push_back(text);
                           return IDOK;
                       });
                       frame.setControl(0, 0, 40);
                       EXPECT_EQ(frame.control(0, 0).value, 5) << "the device kept its value";
                       EXPECT_EQ(frame.control(0, 0).valueText, "5");
                       EXPECT_FALSE(frame.applyEnabled());
                       frame.pressOk();
                   }),
              S_OK);
    ASSERT_EQ(quality->applies.size(), 1u) << "the kept value is not written back";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(captureErrorText(captureError(EIO))), std::string::npos)
        << "the page's own words: " << messages[0];
}

// A control whose value the device did not give shows no value and cannot be changed.
TEST_F(PropertyFrame, AControlWithoutAValueShowsNone) {
    auto quality = qualityScript();
    for (PAGE_CONTROL& c : quality->controls)
        c.flags = PAGE_CONTROL_FLAG_NOVALUE;
    quality->controls.push_back(control(PAGE_CONTROL_SLIDER, "Gain", 0, 10, 7, 0));
    ClassOverride page(TestPageA, pageOf(quality));
    EXPECT_EQ(open({TestPageA},
                   [&](PropertyFrameDriver& frame) {
                       for (int i = 0; i < 3; ++i) {
                           const PropertyFrameControl c = frame.control(0, i);
                           EXPECT_FALSE(c.enabled) << c.name;
                           EXPECT_EQ(c.valueText, "") << c.name;
                           frame.setControl(0, i, 1);
                       }
                       EXPECT_EQ(frame.control(0, 2).value, -1) << "no entry is chosen";
                       EXPECT_EQ(frame.control(0, 3).valueText, "7");
                       frame.pressDefault(0);
                       EXPECT_TRUE(frame.savePng("/tmp/tessaro-property-frame-novalue.png"));
                       frame.pressCancel();
                   }),
              S_OK);
    ASSERT_EQ(quality->applies.size(), 1u);
    EXPECT_EQ(quality->applies[0], (std::map<ULONG, LONG>{{3, 0}})) << "only the known one";
}

TEST_F(PropertyFrame, ControlsAreReadAgainAfterEachApply) {
    // Switching "Auto" on makes the device grey out the slider and move it.
    auto quality = qualityScript();
    quality->afterApply = [](PageScript& device) {
        const bool automatic = device.controls[1].value != 0;
        device.controls[0].flags = automatic ? PAGE_CONTROL_FLAG_DISABLED : 0;
        if (automatic)
            device.controls[0].value = 42;
    };
    ClassOverride page(TestPageA, pageOf(quality));
    EXPECT_EQ(open({TestPageA},
                   [&](PropertyFrameDriver& frame) {
                       frame.setControl(0, 1, 1);
                       PropertyFrameControl level = frame.control(0, 0);
                       EXPECT_FALSE(level.enabled);
                       EXPECT_EQ(level.value, 42);
                       EXPECT_EQ(level.valueText, "42");
                       frame.setControl(0, 1, 0);
                       EXPECT_TRUE(frame.control(0, 0).enabled);
                       frame.pressOk();
                   }),
              S_OK);
}

TEST_F(PropertyFrame, PostedWorkRunsWhileTheFrameIsOpen) {
    ClassOverride page(TestPageA, pageOf(formatScript()));
    std::atomic<bool> ran{false};
    EXPECT_EQ(
        open({TestPageA},
             [&](PropertyFrameDriver& frame) {
                 std::thread([&] { userPost([&] { ran = userIsUiThread() != FALSE; }); }).join();
                 const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                 while (!ran && std::chrono::steady_clock::now() < until)
                     userProcessPending();
                 frame.pressOk();
             }),
        S_OK);
    EXPECT_TRUE(ran) << "a task posted from another thread ran on the user-interface thread";
}

using dshow::sources::SimulatedCamera;

// The simulated camera's own pages, as the program opens them.
class SimulatedCameraPages : public PropertyFrame {
protected:
    void SetUp() override {
        PropertyFrame::SetUp();
        m_camera = std::make_shared<SimulatedCamera>("Simulated");
        ASSERT_EQ(dshow::createCaptureFilter(m_camera, m_filter.put()), S_OK);
    }
    void TearDown() override {
        m_filter.reset();
        PropertyFrame::TearDown();
    }

    // Opens the pages object names, as the program's two buttons do.
    HRESULT openPagesOf(IUnknown* object, const Drive& drive) {
        ComPtr<ISpecifyPropertyPages> specify;
        EXPECT_EQ(object->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid()), S_OK);
        CAUUID pages{};
        EXPECT_EQ(specify->GetPages(&pages), S_OK);
        m_object = ComPtr<IUnknown>::share(object);
        HRESULT hr = open(std::vector<CLSID>(pages.pElems, pages.pElems + pages.cElems), drive);
        CoTaskMemFree(pages.pElems);
        return hr;
    }

    static int controlNamed(PropertyFrameDriver& frame, const std::string& name) {
        for (int i = 0; i < frame.controlCount(0); ++i) {
            if (frame.control(0, i).name == name)
                return i;
        }
        return -1;
    }

    std::shared_ptr<SimulatedCamera> m_camera;
    ComPtr<IBaseFilter> m_filter;
};

TEST_F(SimulatedCameraPages, ImageQualityPageMovesTheLensAsTheSliderMoves) {
    EXPECT_EQ(openPagesOf(m_filter.get(),
                          [&](PropertyFrameDriver& frame) {
                              EXPECT_EQ(frame.caption(), "Image Quality のプロパティ");
                              const int focus = controlNamed(frame, "Focus");
                              ASSERT_GE(focus, 0);
                              for (LONG position : {400, 450, 500}) {
                                  frame.setControl(0, focus, position);
                                  EXPECT_EQ(m_camera->controls()[SimulatedCamera::Focus].value,
                                            position);
                              }
                              EXPECT_EQ(frame.control(0, focus).valueText, "500");
                              EXPECT_TRUE(frame.savePng("/tmp/tessaro-property-frame.png"));
                              frame.pressOk();
                          }),
              S_OK);
    EXPECT_TRUE(m_shown);
    EXPECT_EQ(m_camera->controls()[SimulatedCamera::Focus].value, SimulatedCamera::BestFocus);
}

TEST_F(SimulatedCameraPages, StreamFormatPageChangesTheSizeOnOk) {
    ComPtr<IPin> pin;
    ASSERT_EQ(m_filter->FindPin(u"Capture", pin.put()), S_OK);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.putVoid()), S_OK);
    EXPECT_EQ(openPagesOf(config.get(),
                          [&](PropertyFrameDriver& frame) {
                              ASSERT_EQ(frame.controlCount(0), 1);
                              PropertyFrameControl sizes = frame.control(0, 0);
                              EXPECT_EQ(sizes.kind, static_cast<DWORD>(PAGE_CONTROL_CHOICE));
                              EXPECT_EQ(sizes.valueText.rfind("640 x 480", 0), 0u)
                                  << "the current format";
                              int small = -1;
                              for (size_t i = 0; i < sizes.choices.size(); ++i) {
                                  if (sizes.choices[i].rfind("320 x 240", 0) == 0)
                                      small = static_cast<int>(i);
                              }
                              ASSERT_GE(small, 0);
                              frame.setControl(0, 0, small);
                              EXPECT_TRUE(frame.applyEnabled());
                              EXPECT_EQ(m_camera->currentFormat().width, 640) << "not before OK";
                              frame.pressOk();
                          }),
              S_OK);
    EXPECT_EQ(m_camera->currentFormat().width, 320);
    EXPECT_EQ(m_camera->currentFormat().height, 240);
}
