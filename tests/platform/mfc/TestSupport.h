// What the class library tests share: their dialog template, registered by the test
// program's main, and the application object that main constructs.
#pragma once

#include <functional>
#include <string>

#include "mfc/Afx.h"

// The exchange dialog: two number edits (the second with a spin), a radio group broken by
// a static and ended by a radio that starts the next group, a check box, a drop-down list,
// a slider, a push button, OK and Cancel.
enum ExchangeIds {
    IdExchangeDialog = 9001,
    IdMissingDialog = 9002,
    IdEditX = 101,
    IdEditWidth = 102,
    IdSpinWidth = 103,
    IdRadioA = 201,
    IdRadioB = 202,
    IdRadioC = 203,
    IdRadioNextGroup = 204,
    IdCheck = 301,
    IdCombo = 401,
    IdSlider = 501,
    IdApply = 701,
    IdLabel = 801,
};

constexpr int TestAppIcon = 9100;

void registerTestResources();

// The tests' application object. Named from the resources, like the program: the
// constructor gets no name.
class TestApp : public CWinApp {
public:
    int m_exitCode = 0;
    int ExitInstance() override { return m_exitCode; }
};

// Runs dlg modally with drive called on the shown dialog (drive must end it).
INT_PTR runModal(CDialog& dlg, const std::function<void(HWND)>& drive);

// A message box answered by the test instead of shown: what it said.
struct ShownMessage {
    int count = 0;
    std::string text, caption;
    UINT type = 0;
};
// Answers the next message box with IDOK and records it in shown.
void answerNextMessageBox(ShownMessage& shown);
