// A program on the library's entry point: says what its application object is asked to do.
// ENTRY_INIT=true makes InitInstance open a main window that closes itself, so Run runs;
// the exit code tells what ExitInstance saw.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mfc/Afx.h"
#include "user/Toolkit.h"

namespace {

const DialogItemTemplate Items[] = {
    {IDOK, WC_BUTTONA, "OK", 10, 10, 50, 14, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 0},
};
const DialogTemplate MainDialog = {
    100, "Entry",        0, 0,     80, 40, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    0,   "MS UI Gothic", 9, Items, 1,
};

class EntryApp : public CWinApp {
public:
    BOOL InitInstance() override {
        std::printf("init\n");
        const char* init = std::getenv("ENTRY_INIT");
        if (init == nullptr || std::strcmp(init, "true") != 0)
            return FALSE;
        userRegisterDialog(&MainDialog);
        if (!m_main.Create(100))
            return FALSE;
        m_pMainWnd = &m_main;
        userPost([this] { m_main.DestroyWindow(); });
        return TRUE;
    }
    int ExitInstance() override {
        std::printf("exit\n");
        std::fflush(stdout);
        if (m_pMainWnd == nullptr)
            return 7;
        return m_main.m_hWnd == nullptr ? 9 : 8;  // 9: Run waited for the main window to go
    }

private:
    CDialog m_main{100};
};

EntryApp theApp;

}  // namespace
