/*
 * Drives the camera selection dialog over a two-entry DeviceList. It checks how
 * ImgAcqCtrl.m_nDeviceNo, a one-based position in the list, maps to the combo selection and back.
 * OK stores the chosen position plus one, every way of cancelling leaves the number alone, and a
 * number outside the list selects the first camera.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "DeviceSelectDlg.h"
#include "DialogDriver.h"
#include "resource.h"

namespace {

// The value-initialised entry keeps its last name byte zero, since strncpy copies at most one byte
// less than the field.
DeviceEntry Entry(int index, const char* name) {
    DeviceEntry e{};
    e.index = index;
    std::strncpy(e.name, name, sizeof e.name - 1);
    return e;
}

class SelectDialog : public ::testing::Test {
protected:
    // The names run against alphabetical order, so a sorted combo would show.
    void SetUp() override { DeviceList = {Entry(0, "Zeta camera"), Entry(1, "Alpha camera")}; }
    void TearDown() override { DeviceList.clear(); }

    // The combo's items in list order and its selection.
    static std::vector<std::string> Items(HWND dlg) {
        HWND combo = GetDlgItem(dlg, IDC_DEVICE_COMBO);
        std::vector<std::string> items;
        const int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char text[128] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    static int Selection(HWND dlg) {
        return static_cast<int>(
            SendMessageA(GetDlgItem(dlg, IDC_DEVICE_COMBO), CB_GETCURSEL, 0, 0));
    }
};

TEST_F(SelectDialog, ListsNamesInEnumerationOrderWithTheStoredChoice) {
    // 2 means the second entry, so the combo must open on item 1, and OK without a change keeps 2.
    ImgAcqCtrl.m_nDeviceNo = 2;
    CDeviceSelectDlg dlg;
    const INT_PTR result = RunModal(dlg, [](HWND wnd) {
        EXPECT_EQ(WindowText(wnd), "デバイス選択");
        EXPECT_EQ(Items(wnd), (std::vector<std::string>{"Zeta camera", "Alpha camera"}));
        EXPECT_EQ(Selection(wnd), 1);
        Click(wnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ImgAcqCtrl.m_nDeviceNo, 2);
}

TEST_F(SelectDialog, OkStoresTheChosenCamera) {
    ImgAcqCtrl.m_nDeviceNo = 2;
    CDeviceSelectDlg dlg;
    const INT_PTR result = RunModal(dlg, [](HWND wnd) {
        SendMessageA(GetDlgItem(wnd, IDC_DEVICE_COMBO), CB_SETCURSEL, 0, 0);
        // Return in the combo confirms like OK, and item 0 is stored as 1.
        userPressKey(GetDlgItem(wnd, IDC_DEVICE_COMBO), VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ImgAcqCtrl.m_nDeviceNo, 1);
}

TEST_F(SelectDialog, EveryWayOfCancellingKeepsTheStoredNumber) {
    // Each way runs after the selection has moved to item 0, so a cancel that still stored it
    // would leave 1.
    const std::pair<const char*, std::function<void(HWND)>> ways[] = {
        {"cancel button", [](HWND wnd) { Click(wnd, IDCANCEL); }},
        {"escape", [](HWND wnd) { userPressKey(GetDlgItem(wnd, IDC_DEVICE_COMBO), VK_ESCAPE); }},
        {"close box", [](HWND wnd) { SendMessageA(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& [name, way] : ways) {
        ImgAcqCtrl.m_nDeviceNo = 2;
        CDeviceSelectDlg dlg;
        const INT_PTR result = RunModal(dlg, [&](HWND wnd) {
            SendMessageA(GetDlgItem(wnd, IDC_DEVICE_COMBO), CB_SETCURSEL, 0, 0);
            way(wnd);
        });
        EXPECT_EQ(result, IDCANCEL) << name;
        EXPECT_EQ(ImgAcqCtrl.m_nDeviceNo, 2) << name;
    }
}

// A stored number outside the list never lets OK confirm an empty selection.
TEST_F(SelectDialog, StoredNumberOutsideTheListSelectsTheFirstCamera) {
    // 0 and -1 lie below the one-based range, and 3 lies past the two entries.
    for (int stored : {0, 3, -1}) {
        ImgAcqCtrl.m_nDeviceNo = stored;
        CDeviceSelectDlg dlg;
        const INT_PTR result = RunModal(dlg, [](HWND wnd) {
            EXPECT_EQ(Selection(wnd), 0);
            Click(wnd, IDOK);
        });
        EXPECT_EQ(result, IDOK) << stored;
        EXPECT_EQ(ImgAcqCtrl.m_nDeviceNo, 1) << stored;
    }
}

}  // namespace
