/*
 * Finds the settings file, shows start-up, camera and save problems in message boxes, and runs the
 * application. InitInstance registers resources, keeps a second instance out with a named mutex,
 * loads settings, picks a camera, initialises RovFcs and RovUtil, builds the capture graph and
 * runs the main dialog modally. Each completed step sets a flag, and ExitInstance undoes only the
 * flagged steps in reverse order. It gathers the settings and RovFcs save errors into one message
 * before the mutex is released.
 */
#include "TessaroApp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "CImgAcqCtrl.h"
#include "DeviceSelectDlg.h"
#include "ProgramIniPath.h"
#include "RovFcs/RovFcs.h"
#include "RovUtil/RovUtil.h"
#include "RunStats.h"
#include "TessaroDlg.h"
#include "kernel/WinKernel.h"
#include "resource.h"

#define TESSARO_INI_NAME "Tessaro.ini"

namespace {

// folder + "/Tessaro.ini" into ProgramIniPath when it fits with its terminator.
bool setIniPathIn(const char* folder) {
    // length leaves out the terminator, so the test rejects any path whose terminator would not
    // fit. With the 11-character file name, a 247-character folder gives 259 and is accepted,
    // while 248 gives 260 and is rejected.
    const size_t length = std::strlen(folder) + 1 + std::strlen(TESSARO_INI_NAME);
    if (length >= MAX_PATH)
        return false;
    std::snprintf(ProgramIniPath, MAX_PATH, "%s/%s", folder, TESSARO_INI_NAME);
    return true;
}

// The executable's folder, without a trailing separator; false when the path was cut or
// its directory does not fit the 256-byte directory buffer.
bool executableFolder(const char* exePath, char (&folder)[MAX_PATH]) {
    char path[MAX_PATH];
    if (exePath != nullptr) {
        if (std::strlen(exePath) >= MAX_PATH)
            return false;
        // The length was checked above, so the copy and its terminator fit path.
        std::strcpy(path, exePath);
    } else {
        const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // The kernel returns MAX_PATH when it had to cut the path, so a cut path counts as a
        // failure.
        if (n == 0 || n >= MAX_PATH)
            return false;
    }
    char drive[MAX_PATH];
    char dir[256];
    // _splitpath_s fails when a part does not fit its buffer, which puts the 256-byte limit on the
    // directory; the name and extension are not asked for.
    if (_splitpath_s(path, drive, sizeof drive, dir, sizeof dir, nullptr, 0, nullptr, 0) != 0)
        return false;
    const size_t dirLength = std::strlen(dir);
    // One trailing separator is removed so that the "/" setIniPathIn adds is not doubled.
    if (dirLength > 0 && (dir[dirLength - 1] == '/' || dir[dirLength - 1] == '\\'))
        dir[dirLength - 1] = '\0';
    if (std::strlen(drive) + std::strlen(dir) >= MAX_PATH)
        return false;
    std::snprintf(folder, MAX_PATH, "%s%s", drive, dir);
    return true;
}

}  // namespace

void BuildProgramIniPath(const char* exePath) {
    // Cleared first, so every path that fails below leaves it empty.
    ProgramIniPath[0] = '\0';
    char folder[MAX_PATH];
    if (executableFolder(exePath, folder) && setIniPathIn(folder))
        return;
    // A settings path cut to fit would read and write another file: the current directory
    // stands in when it fits, and otherwise the settings stay at their defaults.
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, which is
    // MAX_PATH or more.
    if (n == 0 || n >= MAX_PATH || !setIniPathIn(folder))
        ProgramIniPath[0] = '\0';
}

void ShowStartupMessage(const char* text) {
    MessageBoxA(nullptr, text, "Tessaro", MB_OK | MB_ICONHAND);
}

void ShowUnavailableCameras(const std::vector<UnavailableCamera>& cameras) {
    if (cameras.empty())
        return;
    std::string text =
        cameras.size() == 1 ? "A camera could not be opened:" : "Some cameras could not be opened:";
    for (const UnavailableCamera& camera : cameras) {
        // Each camera gets its own line under the heading.
        text += "\n" + camera.name + ": " + captureErrorText(captureError(camera.error));
        // A permission error gets a hint about the user's access to the video devices.
        if (camera.error == EACCES)
            text +=
                " (this user needs access to the video devices: membership of the \"video\" group, "
                "then a new login)";
    }
    MessageBoxA(nullptr, text.c_str(), "Tessaro", MB_OK | MB_ICONWARNING);
}

namespace {

const char* SaveErrorText(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_PROTECT: return "the file system is read-only";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "its folder no longer exists";
    case ERROR_FILENAME_EXCED_RANGE: return "the path is too long";
    default: return nullptr;
    }
}

}  // namespace

void ShowSaveFailures(const std::vector<SaveFailure>& failures) {
    std::string text;
    int shown = 0;
    for (const SaveFailure& failure : failures) {
        // The attributes are INVALID_FILE_ATTRIBUTES when the file does not exist; then a denied
        // save is still shown.
        const DWORD attributes = GetFileAttributesA(failure.path.c_str());
        if (failure.error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY))
            continue;
        const char* cause = SaveErrorText(failure.error);
        text +=
            "\n" + failure.path + ": " + (cause ? cause : "error " + std::to_string(failure.error));
        ++shown;
    }
    if (shown == 0)
        return;
    // The heading is added only after counting. Singular or plural follows the entries shown, not
    // failures.size().
    text = (shown == 1 ? "The settings could not be saved:" : "Some settings could not be saved:") +
           text;
    MessageBoxA(nullptr, text.c_str(), "Tessaro", MB_OK | MB_ICONHAND);
}

BEGIN_MESSAGE_MAP(CTessaroApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CTessaroApp::CTessaroApp() {
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
    // Built here, before InitInstance's LoadSettings reads it.
    BuildProgramIniPath();
}

CTessaroApp::~CTessaroApp() = default;

BOOL CTessaroApp::InitInstance() {
    // Resources come first: the main dialog's icon, the system-menu string and the dialog
    // templates used below are loaded from them.
    TessaroRegisterResources();

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    // The mutex's existence, not its ownership, keeps a second instance out.
    m_hMutex = CreateMutexA(nullptr, FALSE, "Tessaro");
    // GetLastError is read straight after CreateMutexA, which reports ERROR_ALREADY_EXISTS when
    // another instance created the name. Returning FALSE goes on to ExitInstance.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        ShowStartupMessage("Tessaro already started.");
        return FALSE;
    }
    // With no handle, start-up goes on without the single-instance guard.
    if (m_hMutex == nullptr)
        std::fprintf(stderr,
                     "Tessaro: no private folder of this user holds the single-instance lock: "
                     "this instance runs without it\n");

    // Settings are loaded before enumeration. With fewer than two devices the stored device number
    // is overridden with 1.
    ImgAcqCtrl.LoadSettings();
    const int devices = ImgAcqCtrl.EnumDevices();
    // Cameras that cannot be opened are reported before any selection.
    ShowUnavailableCameras(unavailableCaptureSources());
    if (devices >= 2) {
        CDeviceSelectDlg select;
        if (select.DoModal() != IDOK)
            return FALSE;
    } else {
        ImgAcqCtrl.m_nDeviceNo = 1;
    }

    char text[100];
    int e = RovFcsInitialize();
    // Each failure returns with the flags recording only what was finished, so ExitInstance undoes
    // exactly those steps.
    if (e != ROV_OK) {
        std::snprintf(text, sizeof text, "RovFcs Initialize error.(%d)", e);
        ShowStartupMessage(text);
        return FALSE;
    }
    m_bFcsInitialized = true;

    e = RovUtilInitialize();
    if (e != ROV_OK) {
        std::snprintf(text, sizeof text, "RovUtil Initialize error.(%d)", e);
        ShowStartupMessage(text);
        return FALSE;
    }
    m_bUtilInitialized = true;

    e = ImgAcqCtrl.BuildGraph();
    if (e != 0) {
        std::snprintf(text, sizeof text, "Device Initialize error.(%d)", e);
        ShowStartupMessage(text);
        // Torn down here because m_bGraphBuilt stays false, so ExitInstance neither tears down nor
        // saves settings.
        ImgAcqCtrl.Teardown();
        return FALSE;
    }
    m_bGraphBuilt = true;

    auto* shellManager = new CShellManager;
    SetRegistryKey("アプリケーション ウィザードで生成されたローカル アプリケーション");

    {
        CTessaroDlg dlg;
        // m_pMainWnd points at this stack object only while DoModal runs and is cleared before the
        // dialog goes out of scope.
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    delete shellManager;
    return FALSE;
}

int CTessaroApp::ExitInstance() {
    std::vector<SaveFailure> failures;
    // Settings are saved only after a start-up that built the graph, and before Teardown.
    if (m_bGraphBuilt) {
        ImgAcqCtrl.SaveSettings();
        if (ImgAcqCtrl.m_dwSaveError != ERROR_SUCCESS)
            failures.push_back({ProgramIniPath, ImgAcqCtrl.m_dwSaveError});
        ImgAcqCtrl.Teardown();
    }
    if (m_bUtilInitialized)
        RovUtilTerminate();
    if (m_bFcsInitialized) {
        RovFcsTerminate();
        char path[MAX_PATH];
        // RovFcs's own save error is read after its termination, with the path it fills in.
        const DWORD error = RovFcsGetSaveError(path, sizeof path);
        if (error != ERROR_SUCCESS)
            failures.push_back({path, error});
    }
    // Told while this instance still holds its place, before the program ends.
    ShowSaveFailures(failures);
    // The handle is released and closed; the pointer is cleared so it is not used again.
    ReleaseMutex(m_hMutex);
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
    // Written last, after every piece of shut-down work.
    WriteRunStats();
    return CWinApp::ExitInstance();
}
