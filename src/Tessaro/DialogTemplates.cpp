// The dialog templates of the program, in dialog units; template order is tab and Z order.
#include "DialogTemplates.h"

#include <iterator>

#include "resource.h"
#include "user/User.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Each label starts a group, so the edit and spin control after it belong to that label.
constexpr DWORD kLabel = kChild | SS_RIGHT | WS_GROUP;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL;
// UDS_AUTOBUDDY pairs each spin control with the item just before it in the template, so every
// spin follows its edit. UDS_SETBUDDYINT writes the position into that edit as a number, without
// thousands separators.
constexpr DWORD kSpin =
    kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// SS_NOTIFY lets a click on a colour swatch reach the dialog as a notification. Plain panels leave
// it out.
constexpr DWORD kSwatch = kChild | SS_BLACKFRAME | SS_NOTIFY;
constexpr DWORD kPanel = kChild | SS_BLACKFRAME;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kCursorStatic = kChild | SS_CENTER | SS_CENTERIMAGE | WS_GROUP;

const char* const kButton = WC_BUTTONA;
const char* const kStatic = WC_STATICA;
const char* const kEditClass = WC_EDITA;
const char* const kUpDown = UPDOWN_CLASSA;

// Items are listed as id, class, text, x, y, width, height, style, extended style, image. The
// image is a resource for SS_BITMAP and SS_ICON statics and 0 elsewhere. Id -1 marks items the
// code never addresses.
const DialogItemTemplate kMainItems[] = {
    {IDC_VIDEO, kStatic, "", 7, 7, 368, 322, kPanel, WS_EX_STATICEDGE, 0},
    {IDC_START_STOP, kButton, "調整開始", 7, 338, 74, 46,
     kChild | BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE,
     0},
    {-1, kButton, "カメラ設定", 105, 333, 135, 51, kGroupBox, 0, 0},
    {IDC_CAPTURE_FORMAT, kButton, "取込サイズ変更", 117, 349, 56, 24, kPush, 0, 0},
    {IDC_IMAGE_QUALITY, kButton, "画質調整", 180, 349, 49, 24, kPush, 0, 0},
    {IDC_METHOD_GROUP, kButton, "調整方式", 248, 333, 125, 51, kGroupBox | WS_GROUP, 0, 0},
    {IDC_MODE_DFS, kButton, "DFS", 258, 349, 49, 24,
     kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP, 0, 0},
    {IDC_MODE_MTF, kButton, "MTF", 314, 349, 49, 24, kChild | BS_AUTORADIOBUTTON | BS_PUSHLIKE, 0,
     0},
    {IDC_GRAPH, kStatic, "", 381, 7, 132, 204, kPanel, WS_EX_STATICEDGE, 0},
    {IDC_ZOOM, kStatic, "", 381, 237, 132, 147, kPanel, WS_EX_STATICEDGE, 0},
    {IDC_AREA_GROUP, kButton, "処理範囲", 520, 7, 116, 76, kGroupBox, 0, 0},
    {IDC_AREA_START_LABEL, kStatic, "開始[X-Y]：", 525, 24, 34, 9, kLabel, 0, 0},
    {IDC_AREA_X, kEditClass, "", 561, 21, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_AREA_X, kUpDown, "", 586, 15, 10, 15, kSpin, 0, 0},
    {IDC_AREA_Y, kEditClass, "", 597, 21, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_AREA_Y, kUpDown, "", 624, 17, 10, 15, kSpin, 0, 0},
    {IDC_AREA_SIZE_LABEL, kStatic, "幅 / 高さ：", 525, 44, 34, 9, kLabel, 0, 0},
    {IDC_AREA_WIDTH, kEditClass, "", 561, 41, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_AREA_WIDTH, kUpDown, "", 587, 45, 10, 15, kSpin, 0, 0},
    {IDC_AREA_HEIGHT, kEditClass, "", 597, 41, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_AREA_HEIGHT, kUpDown, "", 624, 43, 10, 15, kSpin, 0, 0},
    {IDC_AREA_COLOR_LABEL, kStatic, "表示色：", 525, 65, 34, 9, kLabel, 0, 0},
    {IDC_AREA_COLOR, kStatic, "", 561, 62, 32, 13, kSwatch, 0, 0},
    {IDC_SHOW_AREA, kButton, "処理範囲を表示する", 523, 89, 75, 11,
     WS_CHILD | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 0},
    {IDC_COEFFICIENT, kEditClass, "", 603, 134, 28, 15, kEdit | ES_READONLY, 0, 0},
    {IDC_WHITE_GROUP, kButton, "白サンプリング範囲", 520, 167, 116, 76, kGroupBox, 0, 0},
    {IDC_WHITE_START_LABEL, kStatic, "開始[X-Y]：", 525, 184, 34, 9, kLabel, 0, 0},
    {IDC_WHITE_X, kEditClass, "", 561, 181, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_WHITE_X, kUpDown, "", 589, 175, 10, 15, kSpin, 0, 0},
    {IDC_WHITE_Y, kEditClass, "", 597, 181, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_WHITE_Y, kUpDown, "", 624, 177, 10, 15, kSpin, 0, 0},
    {IDC_WHITE_SIZE_LABEL, kStatic, "幅 / 高さ：", 525, 204, 34, 9, kLabel, 0, 0},
    {IDC_WHITE_WIDTH, kEditClass, "", 561, 201, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_WHITE_WIDTH, kUpDown, "", 590, 205, 10, 15, kSpin, 0, 0},
    {IDC_WHITE_HEIGHT, kEditClass, "", 597, 201, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_WHITE_HEIGHT, kUpDown, "", 624, 203, 10, 15, kSpin, 0, 0},
    {IDC_WHITE_COLOR_LABEL, kStatic, "表示色：", 525, 224, 34, 9, kLabel, 0, 0},
    {IDC_WHITE_AREA_COLOR, kStatic, "", 561, 222, 32, 13, kSwatch, 0, 0},
    {IDC_BLACK_GROUP, kButton, "黒サンプリング範囲", 520, 253, 116, 76, kGroupBox, 0, 0},
    {IDC_BLACK_START_LABEL, kStatic, "開始[X-Y]：", 525, 270, 34, 9, kLabel, 0, 0},
    {IDC_BLACK_X, kEditClass, "", 561, 267, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_BLACK_X, kUpDown, "", 589, 261, 10, 15, kSpin, 0, 0},
    {IDC_BLACK_Y, kEditClass, "", 597, 267, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_BLACK_Y, kUpDown, "", 624, 263, 10, 15, kSpin, 0, 0},
    {IDC_BLACK_SIZE_LABEL, kStatic, "幅 / 高さ：", 525, 290, 34, 9, kLabel, 0, 0},
    {IDC_BLACK_WIDTH, kEditClass, "", 561, 287, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_BLACK_WIDTH, kUpDown, "", 590, 291, 10, 15, kSpin, 0, 0},
    {IDC_BLACK_HEIGHT, kEditClass, "", 597, 287, 32, 15, kEdit, 0, 0},
    {IDC_SPIN_BLACK_HEIGHT, kUpDown, "", 624, 289, 10, 15, kSpin, 0, 0},
    {IDC_BLACK_COLOR_LABEL, kStatic, "表示色：", 525, 310, 34, 9, kLabel, 0, 0},
    {IDC_BLACK_AREA_COLOR, kStatic, "", 561, 308, 32, 13, kSwatch, 0, 0},
    {IDC_SAVE_IMAGE, kButton, "画像保存", 520, 338, 57, 24, kPush, 0, 0},
    {IDCANCEL, kButton, "終了", 591, 338, 46, 24, kPush | BS_FLAT, 0, 0},
    {-1, kStatic, "", 520, 365, 117, 19, kChild | SS_BITMAP, WS_EX_CLIENTEDGE, IDB_LOGO},
    {IDC_CURSOR_X, kStatic, "9999", 431, 221, 22, 13, kCursorStatic, WS_EX_STATICEDGE, 0},
    {IDC_SLIDER_COEFFICIENT, TRACKBAR_CLASSA, "", 522, 135, 80, 14,
     kChild | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, 0},
    {IDC_COEFFICIENT_GROUP, kButton, "グラフ表示係数", 520, 121, 116, 36, kGroupBox, 0, 0},
    {-1, kStatic, "表示座標[X-Y]：", 381, 224, 48, 9, kLabel, 0, 0},
    {IDC_CURSOR_Y, kStatic, "9999", 456, 221, 22, 13, kCursorStatic, WS_EX_STATICEDGE, 0},
};

// CBS_SORT would reorder added names, so the combo items are inserted at the end to keep list
// position equal to enumeration order. A combo box's height includes its dropped list.
const DialogItemTemplate kSelectItems[] = {
    {IDC_DEVICE_COMBO, WC_COMBOBOXA, "", 7, 7, 194, 195,
     kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 0},
    {IDOK, kButton, "OK", 49, 25, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 0},
    {IDCANCEL, kButton, "キャンセル", 107, 25, 50, 14, kPush, 0, 0},
};

const DialogItemTemplate kAboutItems[] = {
    {-1, kStatic, "", 14, 14, 21, 20, kChild | SS_ICON, 0, IDR_MAINFRAME},
    {-1, kStatic, "Tessaro, Version 1.0", 42, 14, 114, 8, kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP,
     0, 0},
    {-1, kStatic, "Copyright (C) 2026 Tessaro", 42, 26, 114, 8, kChild | SS_LEFT | WS_GROUP, 0, 0},
    {IDOK, kButton, "OK", 113, 41, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 0},
};

// DS_SETFONT makes the dialog use the face name and point size given in each template.
constexpr DWORD kModalStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

}  // namespace

// Fields run id, caption, x, y, width, height, style, extended style, font, point size, items and
// item count. Taking the count with std::size keeps it in step with the array.
const DialogTemplate MainDialogTemplate = {IDD_TESSARO_DIALOG,
                                           "フォーカス調整",
                                           0,
                                           0,
                                           643,
                                           391,
                                           kModalStyle | WS_VISIBLE,
                                           WS_EX_APPWINDOW,
                                           "MS UI Gothic",
                                           9,
                                           kMainItems,
                                           static_cast<int>(std::size(kMainItems))};

const DialogTemplate DeviceSelectTemplate = {IDD_DEVICE_SELECT,
                                             "デバイス選択",
                                             0,
                                             0,
                                             208,
                                             46,
                                             kModalStyle,
                                             0,
                                             "MS Shell Dlg",
                                             8,
                                             kSelectItems,
                                             static_cast<int>(std::size(kSelectItems))};

const DialogTemplate AboutTemplate = {IDD_ABOUTBOX,
                                      "バージョン情報 Tessaro",
                                      0,
                                      0,
                                      170,
                                      62,
                                      kModalStyle,
                                      0,
                                      "MS UI Gothic",
                                      9,
                                      kAboutItems,
                                      static_cast<int>(std::size(kAboutItems))};
