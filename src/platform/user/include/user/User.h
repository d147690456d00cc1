// The window manager of the stand-in platform: window handles, messages, the standard dialog
// controls and their messages and notifications, dialogs built from templates, message boxes,
// menus and resources. Real native windows over wxWidgets.
//
// Threads: every call here is for the user-interface thread (the thread that called
// userInitialize), except InvalidateRect, PostMessageA and IsWindow, which any thread may call.
// A stale or unknown HWND is refused (0 / FALSE / NULL) without touching memory.
//
// Where it lives (src/platform/user):
//   toolkit start, posted tasks  Toolkit.cpp (user/Toolkit.h); hooks for tests: user/Hooks.h
//   messages                     Messages.cpp (send, post, notifications to the dialog)
//   modal loop                   ModalLoop.cpp (user/ModalLoop.h); DialogBox.cpp runs dialog
//                                boxes on it; ModalFocus.cpp gives the focus back after one
//   default procedures           DefWindowProc.cpp, DefDlgProc.cpp
//   handles                      HandleTable.cpp; native widgets <-> handles: NativeWindow.cpp
//   windows                      Window.cpp, WindowState.cpp (show, enable), WindowPositions.cpp,
//                                Focus.cpp, WindowText.cpp, DestroyWindow.cpp
//   templates and dialogs        CreateDialog.cpp, DialogWindow.cpp, DialogUnits.cpp,
//                                ResourceStore.cpp (registered templates, strings, images)
//   data exchange with dialogs   DialogItems.cpp (GetDlgItemInt, CheckDlgButton, ...)
//   painting                     Painting.cpp, InvalidateRect.cpp, UpdateRegion.cpp,
//                                ClientArea.cpp (to the screen), SunkenEdge.cpp
//   controls                     Controls.cpp and one file per class (Button.cpp, Edit.cpp,
//                                Static.cpp, ComboBox.cpp, Trackbar.cpp, UpDown.cpp); drawn by
//                                us: PushLikeView.cpp, UpDownView.cpp; CompactStyle.cpp
//   input                        Keyboard.cpp, Mouse.cpp, SystemMenu.cpp
//   message boxes                MessageBox.cpp, MessageBoxIcons.cpp
//   (the property frame is a layer of its own: src/platform/olepro)
#pragma once

#include "gdi/WinGdi.h"
#include "kernel/WinTypes.h"

// ---- Helpers ------------------------------------------------------------------------------

#define MAKELONG(lo, hi) \
    ((LONG)(((WORD)((DWORD_PTR)(lo)&0xFFFF)) | ((DWORD)((WORD)((DWORD_PTR)(hi)&0xFFFF))) << 16))
#define MAKEWPARAM(lo, hi)  ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi)  ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define LOWORD(l)           ((WORD)(((DWORD_PTR)(l)) & 0xFFFF))
#define HIWORD(l)           ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xFFFF))
#define GET_X_LPARAM(lp)    ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp)    ((int)(short)HIWORD(lp))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE     MAKEINTRESOURCEA
#define IS_INTRESOURCE(p)   ((((ULONG_PTR)(p)) >> 16) == 0)

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages -----------------------------------------------------------------------------

#define WM_NULL           0x0000
#define WM_CREATE         0x0001
#define WM_DESTROY        0x0002
#define WM_MOVE           0x0003
#define WM_SIZE           0x0005
#define WM_SETFOCUS       0x0007
#define WM_KILLFOCUS      0x0008
#define WM_ENABLE         0x000A
#define WM_SETTEXT        0x000C
#define WM_GETTEXT        0x000D
#define WM_GETTEXTLENGTH  0x000E
#define WM_PAINT          0x000F
#define WM_CLOSE          0x0010
#define WM_ERASEBKGND     0x0014
#define WM_SHOWWINDOW     0x0018
#define WM_SETCURSOR      0x0020
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON  0x0037
#define WM_NOTIFY         0x004E
#define WM_GETICON        0x007F
#define WM_SETICON        0x0080
#define WM_NCDESTROY      0x0082
#define WM_KEYDOWN        0x0100
#define WM_KEYUP          0x0101
#define WM_CHAR           0x0102
#define WM_INITDIALOG     0x0110
#define WM_COMMAND        0x0111
#define WM_SYSCOMMAND     0x0112
#define WM_TIMER          0x0113
#define WM_HSCROLL        0x0114
#define WM_VSCROLL        0x0115
#define WM_MOUSEMOVE      0x0200
#define WM_LBUTTONDOWN    0x0201
#define WM_LBUTTONUP      0x0202
#define WM_LBUTTONDBLCLK  0x0203
#define WM_RBUTTONDOWN    0x0204
#define WM_RBUTTONUP      0x0205
#define WM_USER           0x0400
#define WM_APP            0x8000  // first of the messages a program may define for its own windows

// Mouse key-state flags (wParam of mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT   0x0004
#define MK_CONTROL 0x0008

// Virtual keys.
#define VK_TAB    0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE  0x20
#define VK_PRIOR  0x21
#define VK_NEXT   0x22
#define VK_END    0x23
#define VK_HOME   0x24
#define VK_LEFT   0x25
#define VK_UP     0x26
#define VK_RIGHT  0x27
#define VK_DOWN   0x28
#define VK_F4     0x73
#define VK_MENU   0x12

// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
#define SC_SIZE     0xF000
#define SC_MOVE     0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE    0xF060
#define SC_RESTORE  0xF120

// WM_SETICON
#define ICON_SMALL 0
#define ICON_BIG   1

// Dialog results and standard control identifiers.
#define IDOK       1
#define IDCANCEL   2
#define IDABORT    3
#define IDRETRY    4
#define IDIGNORE   5
#define IDYES      6
#define IDNO       7
#define IDC_STATIC (-1)

// ---- Window styles ------------------------------------------------------------------------

#define WS_OVERLAPPED   0x00000000L
#define WS_POPUP        0x80000000L
#define WS_CHILD        0x40000000L
#define WS_MINIMIZE     0x20000000L
#define WS_VISIBLE      0x10000000L
#define WS_DISABLED     0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE     0x01000000L
#define WS_CAPTION      0x00C00000L
#define WS_BORDER       0x00800000L
#define WS_DLGFRAME     0x00400000L
#define WS_VSCROLL      0x00200000L
#define WS_HSCROLL      0x00100000L
#define WS_SYSMENU      0x00080000L
#define WS_THICKFRAME   0x00040000L
#define WS_GROUP        0x00020000L
#define WS_TABSTOP      0x00010000L
#define WS_MINIMIZEBOX  0x00020000L
#define WS_MAXIMIZEBOX  0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_CLIENTEDGE    0x00000200L
#define WS_EX_STATICEDGE    0x00020000L
#define WS_EX_APPWINDOW     0x00040000L

#define DS_SETFONT    0x40L
#define DS_MODALFRAME 0x80L
#define DS_3DLOOK     0x0004L
#define DS_FIXEDSYS   0x0008L
#define DS_CENTER     0x0800L
#define DS_SHELLFONT  (DS_SETFONT | DS_FIXEDSYS)

// Buttons.
#define BS_PUSHBUTTON      0x0000L
#define BS_DEFPUSHBUTTON   0x0001L
#define BS_CHECKBOX        0x0002L
#define BS_AUTOCHECKBOX    0x0003L
#define BS_RADIOBUTTON     0x0004L
#define BS_3STATE          0x0005L
#define BS_AUTO3STATE      0x0006L
#define BS_GROUPBOX        0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_TYPEMASK        0x000FL
#define BS_PUSHLIKE        0x1000L
#define BS_FLAT            0x8000L

// Statics.
#define SS_LEFT        0x0000L
#define SS_CENTER      0x0001L
#define SS_RIGHT       0x0002L
#define SS_ICON        0x0003L
#define SS_BLACKRECT   0x0004L
#define SS_BLACKFRAME  0x0007L
#define SS_BITMAP      0x000EL
#define SS_ETCHEDFRAME 0x0012L
#define SS_TYPEMASK    0x001FL
#define SS_NOPREFIX    0x0080L
#define SS_NOTIFY      0x0100L
#define SS_CENTERIMAGE 0x0200L
#define SS_SUNKEN      0x1000L

// Edits.
#define ES_LEFT        0x0000L
#define ES_CENTER      0x0001L
#define ES_RIGHT       0x0002L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY    0x0800L
#define ES_NUMBER      0x2000L

// Combo boxes.
#define CBS_DROPDOWN     0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT         0x0100L
#define CBS_HASSTRINGS   0x0200L

// Up-down controls (class "msctls_updown32").
#define UDS_WRAP        0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT  0x0004
#define UDS_ALIGNLEFT   0x0008
#define UDS_AUTOBUDDY   0x0010
#define UDS_ARROWKEYS   0x0020
#define UDS_HORZ        0x0040
#define UDS_NOTHOUSANDS 0x0080

// Trackbars (class "msctls_trackbar32").
#define TBS_HORZ      0x0000
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT      0x0002
#define TBS_BOTH      0x0008
#define TBS_NOTICKS   0x0010

// Control class names of dialog templates.
#define WC_BUTTONA      "Button"
#define WC_STATICA      "Static"
#define WC_EDITA        "Edit"
#define WC_COMBOBOXA    "ComboBox"
#define UPDOWN_CLASSA   "msctls_updown32"
#define TRACKBAR_CLASSA "msctls_trackbar32"

// ---- Control messages and notifications ---------------------------------------------------

// Buttons: BN_CLICKED in WM_COMMAND; BM_CLICK presses the button as a click does (an
// automatic check box toggles, an automatic radio selects itself and clears its group).
#define BN_CLICKED    0
#define BM_GETCHECK   0x00F0
#define BM_SETCHECK   0x00F1
#define BM_GETSTATE   0x00F2
#define BM_SETSTATE   0x00F3
#define BM_CLICK      0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED   0x0001
#define BST_PUSHED    0x0004

// Edits: EN_CHANGE after every change of the text, programmatic ones included.
#define EN_SETFOCUS    0x0100
#define EN_KILLFOCUS   0x0200
#define EN_CHANGE      0x0300
#define EM_SETSEL      0x00B1
#define EM_SETREADONLY 0x00CF

// Statics with SS_NOTIFY.
#define STN_CLICKED  0
#define STN_DBLCLK   1
#define STM_SETICON  0x0170
#define STM_SETIMAGE 0x0172
#define IMAGE_BITMAP 0
#define IMAGE_ICON   1

// Combo boxes.
#define CB_ERR          (-1)
#define CBN_SELCHANGE   1
#define CB_ADDSTRING    0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT     0x0146
#define CB_GETCURSEL    0x0147
#define CB_GETLBTEXT    0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL    0x014E

// Trackbars; WM_HSCROLL to the parent on every change by mouse or key, lParam the trackbar.
#define TBM_GETPOS       (WM_USER)
#define TBM_GETRANGEMIN  (WM_USER + 1)
#define TBM_GETRANGEMAX  (WM_USER + 2)
#define TBM_SETPOS       (WM_USER + 5)
#define TBM_SETRANGE     (WM_USER + 6)
#define TBM_SETRANGEMIN  (WM_USER + 7)
#define TBM_SETRANGEMAX  (WM_USER + 8)
#define TB_LINEUP        0
#define TB_LINEDOWN      1
#define TB_PAGEUP        2
#define TB_PAGEDOWN      3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK    5
#define TB_TOP           6
#define TB_BOTTOM        7
#define TB_ENDTRACK      8

// Scroll codes (WM_HSCROLL low word).
#define SB_LINELEFT      0
#define SB_LINERIGHT     1
#define SB_PAGELEFT      2
#define SB_PAGERIGHT     3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK    5
#define SB_LEFT          6
#define SB_RIGHT         7
#define SB_ENDSCROLL     8

// Up-down controls. UDM_SETRANGE: lParam = MAKELPARAM(upper, lower), 16-bit signed limits.
#define UDM_SETRANGE   (WM_USER + 101)
#define UDM_GETRANGE   (WM_USER + 102)
#define UDM_SETPOS     (WM_USER + 103)
#define UDM_GETPOS     (WM_USER + 104)
#define UDM_SETBUDDY   (WM_USER + 105)
#define UDM_GETBUDDY   (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32   (WM_USER + 113)
#define UDM_GETPOS32   (WM_USER + 114)

// ---- Windows ------------------------------------------------------------------------------

#define SW_HIDE           0
#define SW_SHOWNORMAL     1
#define SW_NORMAL         1
#define SW_SHOWMINIMIZED  2
#define SW_SHOWMAXIMIZED  3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW           5
#define SW_MINIMIZE       6
#define SW_RESTORE        9

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;  // a child's rectangle in its parent's client coordinates
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define SendMessage SendMessageA
// Queues the message for the user-interface thread. Any thread.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define PostMessage PostMessageA
LRESULT DefWindowProcA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The dialog manager's default handling (the dialog procedure is not called again): WM_CLOSE
// sends IDCANCEL, SC_CLOSE closes, erasing fills with the dialog colour and draws the
// dialog's own statics, WM_PAINT validates, and so on.
LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND wnd);  // any thread
BOOL DestroyWindow(HWND wnd);
HWND GetParent(HWND wnd);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND wnd);
// Class name of a window ("Button", "Edit", "#32770" for dialogs, ...).
int GetClassNameA(HWND wnd, LPSTR buf, int size);
LONG GetWindowStyle(HWND wnd);
LONG GetWindowExStyle(HWND wnd);

BOOL SetWindowTextA(HWND wnd, LPCSTR text);
int GetWindowTextA(HWND wnd, LPSTR buf, int size);
int GetWindowTextLengthA(HWND wnd);
BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size);
// Writes value as a decimal (signed when isSigned); the edit then sends EN_CHANGE.
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
// Reads the text as a decimal integer with blanks around it allowed; *translated (when not
// NULL) is FALSE and the result 0 for anything else, an empty text or an overflow included.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);

BOOL ShowWindow(HWND wnd, int cmd);  // the previous visibility
BOOL IsWindowVisible(HWND wnd);
BOOL EnableWindow(HWND wnd, BOOL enable);  // TRUE when the window was disabled before
BOOL IsWindowEnabled(HWND wnd);
BOOL IsIconic(HWND wnd);
BOOL GetClientRect(HWND wnd, LPRECT rect);
BOOL GetWindowRect(HWND wnd, LPRECT rect);  // screen coordinates
BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement);
BOOL ClientToScreen(HWND wnd, LPPOINT point);
BOOL ScreenToClient(HWND wnd, LPPOINT point);
// Converts a rectangle of dialog units of the dialog's font into pixels.
BOOL MapDialogRect(HWND dlg, LPRECT rect);
HWND SetFocus(HWND wnd);
HWND GetFocus();

// Adds rect (the whole client area when NULL) to the window's pending update; the paint
// follows later on the user-interface thread. Any thread. A NULL window does nothing and
// gives FALSE.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
// Validates rect (or all) of the window's pending update; UpdateWindow paints it now.
BOOL ValidateRect(HWND wnd, const RECT* rect);
BOOL UpdateWindow(HWND wnd);
HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND wnd, const PAINTSTRUCT* paint);

// ---- Dialogs ------------------------------------------------------------------------------

struct DialogTemplate;  // user/ResourceStore.h

// Creates a modeless dialog from a template: its controls in template order, then
// WM_INITDIALOG with param (a nonzero result gives the focus to the first tab stop); the
// dialog is shown when the template has WS_VISIBLE. proc is the dialog's window procedure:
// it gets every message of the dialog from its creation on, its result is the message's
// result, and what it leaves to the default handling it passes on to DefDlgProcA.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent,
                                DLGPROC proc, LPARAM param);
// Creates the dialog, disables the owner, runs a modal loop until EndDialog and returns its
// result; -1 when the dialog cannot be created. The window is destroyed before it returns.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent,
                                DLGPROC proc, LPARAM param);
// Ends a modal dialog with result once the current message returns.
BOOL EndDialog(HWND dlg, INT_PTR result);

// ---- Message boxes ------------------------------------------------------------------------

#define MB_OK              0x00000000L
#define MB_OKCANCEL        0x00000001L
#define MB_YESNOCANCEL     0x00000003L
#define MB_YESNO           0x00000004L
#define MB_ICONHAND        0x00000010L
#define MB_ICONERROR       MB_ICONHAND
#define MB_ICONSTOP        MB_ICONHAND
#define MB_ICONQUESTION    0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING     MB_ICONEXCLAMATION
#define MB_ICONASTERISK    0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK

// A native modal message box; owner may be NULL. Text and caption are UTF-8.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Menus --------------------------------------------------------------------------------

#define MF_STRING     0x00000000L
#define MF_GRAYED     0x00000001L
#define MF_DISABLED   0x00000002L
#define MF_SEPARATOR  0x00000800L
#define MF_BYCOMMAND  0x00000000L
#define MF_BYPOSITION 0x00000400L

// The window's system menu (Restore, Move, Minimize, Maximize, Close as the styles allow,
// and whatever the program appends). revert TRUE puts back the default menu and gives NULL.
// It opens as a popup on Alt+Space and on a right click on the dialog's background; its
// items send WM_SYSCOMMAND with their identifier.
HMENU GetSystemMenu(HWND wnd, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);  // 0 for a separator
int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags);

// ---- Resources, cursors, common controls --------------------------------------------------

// Resources registered with userRegister* (user/ResourceStore.h); name is MAKEINTRESOURCE(id).
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buf, int size);

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT  MAKEINTRESOURCEA(32514)
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);  // the previous cursor

#define ICC_WIN95_CLASSES 0x000000FF
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
// Nothing to register here: every class exists. FALSE for a record of another size.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
