// The application object: single instance, start-up with camera selection and library
// initialisation, the main dialog's modal run, and the shut-down in a fixed order.
#pragma once

#include <string>
#include <vector>

#include "dshow/CaptureSource.h"
#include "mfc/Afx.h"

class CTessaroApp : public CWinApp {
public:
    // Builds ProgramIniPath from the executable's folder.
    CTessaroApp();
    ~CTessaroApp() override;

    // The whole start-up and the main dialog's run; FALSE on every path, so that the class
    // library goes straight to ExitInstance.
    BOOL InitInstance() override;
    // Undoes what start-up did, as the flags record it; the class library's exit code.
    int ExitInstance() override;

    bool m_bGraphBuilt = false;
    bool m_bFcsInitialized = false;
    bool m_bUtilInitialized = false;
    HANDLE m_hMutex = nullptr;

    DECLARE_MESSAGE_MAP()
};

// Fills ProgramIniPath with "<folder>/Tessaro.ini": the executable's folder, else the current
// directory; left empty (no settings read or written) when no such path fits 260 bytes.
// exePath NULL asks the kernel for the executable's path.
void BuildProgramIniPath(const char* exePath = nullptr);

// Shows a start-up message: no owner, caption "Tessaro", stop icon, OK only.
void ShowStartupMessage(const char* text);

// Names the cameras that exist but could not be opened, each with its cause, in one message
// (no owner, caption "Tessaro", warning icon); nothing when there are none.
void ShowUnavailableCameras(const std::vector<UnavailableCamera>& cameras);

// A settings file that could not be saved, with the platform's error code.
struct SaveFailure {
    std::string path;
    DWORD error;
};

// Names the settings files that could not be saved, each with its cause, in one message (no
// owner, caption "Tessaro", stop icon); nothing when there are none. A file made read-only
// (its read-only attribute) is left out: keeping it as it is was the user's choice.
void ShowSaveFailures(const std::vector<SaveFailure>& failures);
