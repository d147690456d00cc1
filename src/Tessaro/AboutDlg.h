// The About box, opened from the main dialog's system menu.
#pragma once

#include "mfc/Afx.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    DECLARE_MESSAGE_MAP()
};
