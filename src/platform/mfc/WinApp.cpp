// The application object and the library's entry point.
#include <cstring>
#include <string>

#include "HandleMap.h"
#include "WinApp.h"
#include "mfc/Afx.h"
#include "user/ModalLoop.h"
#include "user/Toolkit.h"

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// The one application object and what the library knows of it. User-interface thread,
// except during static construction and destruction, when no other thread exists.
CWinApp* g_app = nullptr;
bool g_appNameGiven = false;
std::string g_titleFromResources;
ModalLoop* g_runLoop = nullptr;  // the loop of CWinApp::Run while it runs

// Any non-NULL token will do: resources are found by identifier alone.
char g_instanceToken;

std::string executableName() {
    char path[MAX_PATH] = {};
    if (::GetModuleFileNameA(nullptr, path, sizeof path) == 0)
        return "";
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

struct LibraryString {
    UINT id;
    const char* text;
};
constexpr LibraryString LibraryStrings[] = {
    {AFX_IDP_PARSE_INT, "整数を入力してください。"},
    {AFX_IDP_PARSE_INT_RANGE, "%1 から %2 までの整数を入力してください。"},
};

}  // namespace

CWinApp::CWinApp(const char* appName) {
    g_app = this;
    g_appNameGiven = appName != nullptr;
    m_appName = appName != nullptr ? appName : executableName();
    m_pszAppName = m_appName.c_str();
    m_hInstance = reinterpret_cast<HINSTANCE>(&g_instanceToken);
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// The message loop runs until the main window has gone; then ExitInstance gives the
// result, as on the platform.
int CWinApp::Run() {
    if (m_pMainWnd != nullptr && ::IsWindow(m_pMainWnd->m_hWnd)) {
        ModalLoop loop;
        ModalLoop* outer = g_runLoop;
        g_runLoop = &loop;
        loop.run();
        g_runLoop = outer;
    }
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key != nullptr ? key : "";
    m_pszRegistryKey = m_registryKey.c_str();
}

// Help has no counterpart here.
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() {
    mfc::appName();
    return g_app;
}

HINSTANCE AfxGetInstanceHandle() {
    return g_app != nullptr ? g_app->m_hInstance : reinterpret_cast<HINSTANCE>(&g_instanceToken);
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

CWnd* AfxGetMainWnd() {
    return g_app != nullptr ? g_app->m_pMainWnd : nullptr;
}

// Controls need no container support here.
void AfxEnableControlContainer() {}

int AfxWinMain(int argc, char** argv) {
    // The window layer's messages carry the application's name.
    if (AfxGetApp() != nullptr)
        userSetApplicationName(mfc::appName());
    // The window layer has said why.
    if (!userInitialize(argc, argv))
        return 1;
    CWinApp* app = AfxGetApp();
    int result = 1;
    if (app != nullptr) {
        mfc::registerLibraryStrings();
        // Run calls ExitInstance itself when its loop ends.
        result = app->InitInstance() ? app->Run() : app->ExitInstance();
    }
    mfc::releaseTemporaries();
    userTerminate();
    return result;
}

namespace mfc {

const char* appName() {
    if (g_app == nullptr)
        return "";
    // Looked up each time: the program may register its resources after the object exists.
    CString title;
    if (!g_appNameGiven && title.LoadString(AFX_IDS_APP_TITLE) &&
        g_titleFromResources != title.GetString()) {
        g_titleFromResources = title.GetString();
        g_app->m_pszAppName = g_titleFromResources.c_str();
    }
    return g_app->m_pszAppName;
}

void registerLibraryStrings() {
    char probe[2];
    for (const LibraryString& s : LibraryStrings) {
        if (::LoadStringA(AfxGetResourceHandle(), s.id, probe, sizeof probe) <= 0)
            userRegisterString(s.id, s.text);
    }
}

void mainWindowGone(HWND wnd) {
    CWnd* main = AfxGetMainWnd();
    if (g_runLoop != nullptr && main != nullptr && main->m_hWnd == wnd)
        g_runLoop->end();
}

}  // namespace mfc
