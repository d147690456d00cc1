// The dialog class library of the stand-in platform, on the window manager (user/) and the
// device contexts (gdi/): the application object and process entry, windows with message
// maps, modal dialogs with data exchange and validation, control classes, paint contexts and
// the common dialogs. No exceptions: a failed data exchange is a flag on CDataExchange.
// Everything here is for the user-interface thread.
#pragma once

#include <string>

#include "gdi/WinGdi.h"
#include "kernel/WinKernel.h"
#include "user/ResourceStore.h"
#include "user/User.h"

// ---- Small value types --------------------------------------------------------------------

class CPoint : public POINT {
public:
    CPoint() {
        x = 0;
        y = 0;
    }
    CPoint(int px, int py) {
        x = px;
        y = py;
    }
    CPoint(POINT p) {
        x = p.x;
        y = p.y;
    }
};

class CRect : public RECT {
public:
    CRect() { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// A growable UTF-8 string, enough of the class library's for resources and paths.
class CString {
public:
    CString() = default;
    CString(const char* s) : m_s(s != nullptr ? s : "") {}
    BOOL LoadString(UINT id);  // from the registered string resources; FALSE when none
    BOOL IsEmpty() const { return m_s.empty() ? TRUE : FALSE; }
    int GetLength() const { return static_cast<int>(m_s.size()); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    CString& operator=(const char* s) {
        m_s = s != nullptr ? s : "";
        return *this;
    }
    bool operator==(const char* s) const { return m_s == (s != nullptr ? s : ""); }

private:
    std::string m_s;
};

// ---- Run-time class information -----------------------------------------------------------

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)
#define DECLARE_DYNAMIC(cls)               \
public:                                    \
    static const CRuntimeClass class##cls; \
    const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(cls, base)                                   \
    const CRuntimeClass cls::class##cls = {#cls, RUNTIME_CLASS(base)}; \
    const CRuntimeClass* cls::GetRuntimeClass() const {                \
        return RUNTIME_CLASS(cls);                                     \
    }

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* cls) const;
};

// ---- Message maps -------------------------------------------------------------------------

class CCmdTarget;
class CWnd;
class CScrollBar;
typedef void (CCmdTarget::*AFX_PMSG)();

// How a handler is called (its signature).
enum AfxSig {
    AfxSig_end = 0,
    AfxSig_vv,    // void ()                          commands, notifications, WM_PAINT, WM_DESTROY
    AfxSig_vwl,   // void (UINT, LPARAM)              WM_SYSCOMMAND
    AfxSig_hv,    // HCURSOR ()                       WM_QUERYDRAGICON
    AfxSig_vwp,   // void (UINT, CPoint)              mouse messages
    AfxSig_vwwx,  // void (UINT, UINT, CScrollBar*)   WM_HSCROLL, WM_VSCROLL
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND for commands and control notifications
    UINT nCode;     // notification code (BN_CLICKED, EN_CHANGE, ...)
    UINT nID;       // control identifier, 0 for window messages
    UINT nLastID;
    UINT_PTR nSig;  // AfxSig
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                          \
        return GetThisMessageMap();                                              \
    }                                                                            \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                            \
        typedef theClass ThisClass;                                              \
        typedef baseClass TheBaseClass;                                          \
        static_assert(sizeof(ThisClass) > 0, "message map of a complete class"); \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                         \
    { 0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0 }                                                       \
    }                                                                                             \
    ;                                                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                           \
    }

// Handlers are stored as one member-pointer type and cast back by their AfxSig before the
// call. The cast is written once here, so that no user of the maps needs the warning off.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
template <class Handler>
inline AFX_PMSG afxMsgCast(Handler fn) {
    return reinterpret_cast<AFX_PMSG>(fn);
}
#pragma GCC diagnostic pop
#define AFX_MSG_CAST(type, fn) afxMsgCast(static_cast<type>(fn))

// memberFxn is written &Class::Handler, as with the class library.
#define ON_COMMAND(id, memberFxn)       \
    {WM_COMMAND, 0,         (WORD)(id), \
     (WORD)(id), AfxSig_vv, AFX_MSG_CAST(void(CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL(code, id, memberFxn)    \
    {WM_COMMAND, (WORD)(code), (WORD)(id), \
     (WORD)(id), AfxSig_vv,    AFX_MSG_CAST(void(CCmdTarget::*)(), memberFxn)},
#define ON_BN_CLICKED(id, fn)    ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn)     ON_CONTROL(EN_CHANGE, id, fn)
#define ON_STN_DBLCLK(id, fn)    ON_CONTROL(STN_DBLCLK, id, fn)
#define ON_STN_CLICKED(id, fn)   ON_CONTROL(STN_CLICKED, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)

#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND,        \
     0,                    \
     0,                    \
     0,                    \
     AfxSig_vwl,           \
     AFX_MSG_CAST(void(CWnd::*)(UINT, LPARAM), &ThisClass::OnSysCommand)},
#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, 0, AfxSig_vv, AFX_MSG_CAST(void(CWnd::*)(), &ThisClass::OnPaint)},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON,        \
     0,                       \
     0,                       \
     0,                       \
     AfxSig_hv,               \
     AFX_MSG_CAST(HCURSOR(CWnd::*)(), &ThisClass::OnQueryDragIcon)},
#define ON_WM_DESTROY() \
    {WM_DESTROY, 0, 0, 0, AfxSig_vv, AFX_MSG_CAST(void(CWnd::*)(), &ThisClass::OnDestroy)},
#define ON_WM_MOUSEMOVE() \
    {WM_MOUSEMOVE,        \
     0,                   \
     0,                   \
     0,                   \
     AfxSig_vwp,          \
     AFX_MSG_CAST(void(CWnd::*)(UINT, CPoint), &ThisClass::OnMouseMove)},
#define ON_WM_LBUTTONDOWN() \
    {WM_LBUTTONDOWN,        \
     0,                     \
     0,                     \
     0,                     \
     AfxSig_vwp,            \
     AFX_MSG_CAST(void(CWnd::*)(UINT, CPoint), &ThisClass::OnLButtonDown)},
#define ON_WM_HSCROLL() \
    {WM_HSCROLL,  0,    \
     0,           0,    \
     AfxSig_vwwx, AFX_MSG_CAST(void(CWnd::*)(UINT, UINT, CScrollBar*), &ThisClass::OnHScroll)},

// ---- Command targets and the application --------------------------------------------------

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Finds a handler for a command or notification in the message maps, base maps after
    // the class's own, and calls it. TRUE when one was found.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    friend class CWnd;
};

#define AFX_RESTART_MANAGER_SUPPORT_RESTART 0x01

#define ID_HELP 0xE146
// String resource with the application's title; when registered it names the application.
#define AFX_IDS_APP_TITLE 0xE000

// The application: one instance, a static object of the program. The library's entry point
// (main in the mfc_main target) starts the window manager, calls InitInstance, and when it
// returns FALSE calls ExitInstance at once; ExitInstance's result is the exit code.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();  // the message loop, for an InitInstance that returns TRUE

    HICON LoadIcon(UINT id) const;
    void SetRegistryKey(const char* key);  // stored only; nothing is written anywhere
    void OnHelp();

    // The name given to the constructor; without one, string resource AFX_IDS_APP_TITLE
    // when registered (looked up again by AfxGetApp and whenever the library captions a
    // message with it), else the executable's name without extension.
    const char* m_pszAppName;
    const char* m_pszRegistryKey = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;

    DECLARE_MESSAGE_MAP()

private:
    std::string m_appName;
    std::string m_registryKey;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();
// The library's entry: what main() calls. Returns the exit code.
int AfxWinMain(int argc, char** argv);

// ---- Windows ------------------------------------------------------------------------------

class CMenu;
class CDataExchange;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;

    // The permanent object attached to wnd, or a temporary one owned by the library that
    // lives until the current message returns to the loop. NULL for NULL.
    static CWnd* FromHandle(HWND wnd);
    static CWnd* FromHandlePermanent(HWND wnd);
    BOOL Attach(HWND wnd);
    HWND Detach();
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Attaches this object to control id of the dialog (the data exchange's DDX_Control).
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;
    void SetWindowText(const char* text);
    int GetWindowText(char* buf, int size) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemText(int id, const char* text);
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void UpdateWindow();
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    HICON SetIcon(HICON icon, BOOL bigIcon);
    CMenu* GetSystemMenu(BOOL revert) const;
    CWnd* SetFocus();
    BOOL DestroyWindow();

    // Runs DoDataExchange: towards the controls (FALSE) or from them with validation (TRUE).
    // FALSE when a validation failed (its message was shown and the focus moved).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Routes a message: the message maps first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void DoDataExchange(CDataExchange* pDX);
    // The default handling of the message being handled now.
    LRESULT Default();

    // Default handlers that message maps bind; each passes the message to Default().
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar);

    DECLARE_MESSAGE_MAP()

protected:
    struct CurrentMessage {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current{};  // the message being routed, for Default()
};

class CScrollBar : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CEdit : public CWnd {};
class CStatic : public CWnd {};

class CComboBox : public CWnd {
public:
    int InsertString(int index, const char* text);
    int AddString(const char* text);
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, char* buf) const;
};

class CSpinButtonCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const;
    CWnd* GetBuddy() const;
};

class CSliderCtrl : public CWnd {
public:
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetPos(int pos);  // redraws; sends no notification
    int GetPos() const;
};

class CMenu : public CObject {
public:
    HMENU m_hMenu = nullptr;
    static CMenu* FromHandle(HMENU menu);  // temporary, like CWnd::FromHandle
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
};

// ---- Dialogs and data exchange ------------------------------------------------------------

class CDialog : public CWnd {
public:
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Runs the dialog modally on its registered template; IDOK, IDCANCEL, the EndDialog
    // result, or -1 when the dialog cannot be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modelessly (tests); DestroyWindow ends it.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // The class library's set-up: the data exchange towards the controls. TRUE: default focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK) when it passed
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    void EndDialog(int result);

    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp;

    DECLARE_MESSAGE_MAP()

protected:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};

class CDialogEx : public CDialog {
public:
    DECLARE_DYNAMIC(CDialogEx)
public:
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    DECLARE_MESSAGE_MAP()
};

// One run of the data exchange. A failed check shows its message, moves the focus to the
// control and sets m_bFailed; every later exchange function then does nothing.
class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate);
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
    HWND PrepareCtrl(int id);  // the control; remembered for a failure message
    HWND PrepareEditCtrl(int id);
    void Fail();  // focus to the last prepared control, m_bFailed

private:
    HWND m_hWndLastControl = nullptr;
};

// String resources of the class library's validation messages.
#define AFX_IDP_PARSE_INT       61712  // "整数を入力してください。"
#define AFX_IDP_PARSE_INT_RANGE 61714  // "%1 から %2 までの整数を入力してください。"

void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int firstId, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum);

// ---- Device contexts ----------------------------------------------------------------------

class CDC : public CObject {
public:
    CDC() = default;
    ~CDC() override;
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);  // DeleteDC on destruction
    BOOL DeleteDC();
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

private:
    BOOL m_bOwned = FALSE;
};

// BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWndPaint;
};

// ---- Common dialogs -----------------------------------------------------------------------

#define OFN_READONLY        0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY    0x00000004
#define OFN_NOCHANGEDIR     0x00000008
#define OFN_PATHMUSTEXIST   0x00000800
#define OFN_FILEMUSTEXIST   0x00001000
#define OFN_EXPLORER        0x00080000

struct OPENFILENAMEA {
    DWORD Flags;
    const char* lpstrInitialDir;  // NULL or a folder the dialog opens in
    const char* lpstrDefExt;      // added to a name without extension, without the dot
};

// The native file dialog. Filter as the class library takes it: "name|pattern|...||".
// For saving, DoModal moves the current directory to the chosen file's folder unless
// OFN_NOCHANGEDIR is set.
class CFileDialog : public CObject {
public:
    CFileDialog(BOOL openFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual INT_PTR DoModal();  // IDOK or IDCANCEL
    CString GetPathName() const;
    OPENFILENAMEA m_ofn{};

private:
    BOOL m_bOpen;
    std::string m_defExt, m_fileName, m_filter, m_path;
    CWnd* m_pParent;
};

#define CC_RGBINIT    0x00000001
#define CC_FULLOPEN   0x00000002
#define CC_ENABLEHOOK 0x00000010
#define CC_ANYCOLOR   0x00000100

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    COLORREF rgbResult;
    COLORREF* lpCustColors;  // 16 colours
    DWORD Flags;
};

// The native colour chooser; the initial colour is preselected only when it is not 0 (then
// CC_RGBINIT is set); the sixteen custom colours are kept for the process.
class CColorDialog : public CObject {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual INT_PTR DoModal();  // IDOK or IDCANCEL
    COLORREF GetColor() const { return m_cc.rgbResult; }
    CHOOSECOLORA m_cc{};

private:
    CWnd* m_pParent;
};

// The wait cursor over the application's windows while the object lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

// Kept for the program's start-up order; shell integration has no counterpart here.
class CShellManager : public CObject {};
