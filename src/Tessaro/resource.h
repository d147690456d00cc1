// Resource and control identifiers of the program's dialogs.
#pragma once

// IDD_ values name dialog templates, IDS_ a string, IDR_ and IDB_ the icon and the logo bitmap,
// all of them registered by TessaroRegisterResources.
#define IDD_ABOUTBOX       100
#define IDS_ABOUTBOX       101
#define IDD_TESSARO_DIALOG 102
#define IDR_MAINFRAME      128
#define IDB_LOGO           129
// The camera selection dialog numbers its controls apart from the main dialog, so its combo box
// can share 1007 with IDC_CURSOR_Y without either control being taken for the other.
#define IDD_DEVICE_SELECT  130

// Main dialog controls.
#define IDC_WHITE_AREA_COLOR   1001
// Every main-dialog value below appears once in this list, so a control found by its identifier is
// never ambiguous; a new control needs a value not yet used here.
#define IDC_AREA_COLOR         1002
#define IDC_BLACK_AREA_COLOR   1003
#define IDC_CURSOR_X           1004
#define IDC_SLIDER_COEFFICIENT 1005
#define IDC_VIDEO              1006
#define IDC_CURSOR_Y           1007
#define IDC_SAVE_IMAGE         1008
#define IDC_CAPTURE_FORMAT     1009
#define IDC_AREA_X             1010
#define IDC_IMAGE_QUALITY      1011
#define IDC_AREA_Y             1012
#define IDC_AREA_WIDTH         1013
#define IDC_AREA_HEIGHT        1014
#define IDC_SHOW_AREA          1015
// Each spin control goes with the edit of the same field only by name, as IDC_AREA_X (1010) with
// IDC_SPIN_AREA_X (1016); their values are not adjacent.
#define IDC_SPIN_AREA_X        1016
#define IDC_GRAPH              1017
#define IDC_SPIN_AREA_WIDTH    1018
#define IDC_ZOOM               1019
#define IDC_SPIN_AREA_Y        1020
#define IDC_SPIN_AREA_HEIGHT   1021
#define IDC_WHITE_X            1022
#define IDC_SPIN_WHITE_X       1023
#define IDC_WHITE_Y            1024
#define IDC_START_STOP         1025
#define IDC_SPIN_WHITE_Y       1026
#define IDC_WHITE_WIDTH        1027
#define IDC_SPIN_WHITE_WIDTH   1029
#define IDC_WHITE_HEIGHT       1030
#define IDC_METHOD_GROUP       1031
#define IDC_AREA_GROUP         1032
#define IDC_SPIN_WHITE_HEIGHT  1033
#define IDC_AREA_START_LABEL   1034
#define IDC_AREA_SIZE_LABEL    1035
#define IDC_WHITE_SIZE_LABEL   1036
#define IDC_WHITE_COLOR_LABEL  1037
#define IDC_BLACK_GROUP        1038
// The two mode buttons take consecutive values, 1039 and 1040, so a range from one to the other
// contains no other control.
#define IDC_MODE_DFS           1039
#define IDC_MODE_MTF           1040
#define IDC_BLACK_START_LABEL  1041
#define IDC_WHITE_GROUP        1042
#define IDC_WHITE_START_LABEL  1043
#define IDC_BLACK_X            1044
#define IDC_SPIN_BLACK_X       1045
#define IDC_BLACK_Y            1046
#define IDC_SPIN_BLACK_Y       1047
#define IDC_BLACK_SIZE_LABEL   1048
#define IDC_BLACK_WIDTH        1049
#define IDC_SPIN_BLACK_WIDTH   1050
#define IDC_BLACK_HEIGHT       1051
#define IDC_SPIN_BLACK_HEIGHT  1052
#define IDC_COEFFICIENT_GROUP  1053
#define IDC_COEFFICIENT        1054
#define IDC_AREA_COLOR_LABEL   1056
#define IDC_BLACK_COLOR_LABEL  1057

// Camera selection dialog.
#define IDC_DEVICE_COMBO 1007

// The About command appended to the main dialog's system menu.
#define IDM_ABOUTBOX 0x0010

// Registers the dialog templates, strings, icon and logo with the window manager; idempotent.
void TessaroRegisterResources();
