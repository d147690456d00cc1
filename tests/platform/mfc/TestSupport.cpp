#include "TestSupport.h"

#include <cstdint>
#include <vector>

#include "testing/UserDrivers.h"

namespace {

constexpr DWORD Edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_RIGHT | ES_AUTOHSCROLL;
constexpr DWORD Visible = WS_VISIBLE;

const DialogItemTemplate ExchangeItems[] = {
    {IdEditX, WC_EDITA, "", 10, 10, 40, 14, Edit | WS_GROUP, 0, 0},
    {IdEditWidth, WC_EDITA, "", 60, 10, 40, 14, Edit, 0, 0},
    {IdSpinWidth, UPDOWN_CLASSA, "", 0, 0, 10, 14,
     Visible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
     0, 0},
    {IdRadioA, WC_BUTTONA, "A", 10, 30, 30, 12,
     Visible | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 0},
    {IdRadioB, WC_BUTTONA, "B", 45, 30, 30, 12, Visible | BS_AUTORADIOBUTTON, 0, 0},
    {IdLabel, WC_STATICA, "in group", 80, 32, 40, 10, Visible | SS_LEFT, 0, 0},
    {IdRadioC, WC_BUTTONA, "C", 125, 30, 30, 12, Visible | BS_RADIOBUTTON, 0, 0},
    {IdRadioNextGroup, WC_BUTTONA, "D", 160, 30, 30, 12, Visible | BS_AUTORADIOBUTTON | WS_GROUP, 0,
     0},
    {IdCheck, WC_BUTTONA, "Check", 10, 48, 60, 12,
     Visible | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 0},
    {IdCombo, WC_COMBOBOXA, "", 80, 46, 80, 60,
     Visible | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0},
    {IdSlider, TRACKBAR_CLASSA, "", 10, 66, 100, 14, Visible | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP,
     0, 0},
    {IdApply, WC_BUTTONA, "Apply", 10, 86, 50, 14, Visible | BS_PUSHBUTTON | WS_TABSTOP, 0, 0},
    {IDOK, WC_BUTTONA, "OK", 90, 86, 50, 14, Visible | BS_PUSHBUTTON | WS_TABSTOP, 0, 0},
    {IDCANCEL, WC_BUTTONA, "Cancel", 145, 86, 50, 14, Visible | BS_PUSHBUTTON | WS_TABSTOP, 0, 0},
};

const DialogTemplate ExchangeDialog = {
    IdExchangeDialog,
    "Exchange",
    0,
    0,
    200,
    106,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    0,
    "MS UI Gothic",
    9,
    ExchangeItems,
    static_cast<int>(sizeof ExchangeItems / sizeof ExchangeItems[0]),
};

}  // namespace

void registerTestResources() {
    userRegisterDialog(&ExchangeDialog);
    userRegisterString(AFX_IDS_APP_TITLE, "Tessaro");
    static const std::vector<uint32_t> icon(32 * 32, 0xFF3366CCu);
    userRegisterIcon(TestAppIcon, 32, 32, icon.data());
}

INT_PTR runModal(CDialog& dlg, const std::function<void(HWND)>& drive) {
    userSetModalDialogHook(drive);
    INT_PTR result = dlg.DoModal();
    userSetModalDialogHook(nullptr);
    return result;
}

void answerNextMessageBox(ShownMessage& shown) {
    userHookNextMessageBox([&shown](const char* text, const char* caption, UINT type) {
        ++shown.count;
        shown.text = text;
        shown.caption = caption;
        shown.type = type;
        return IDOK;
    });
}
