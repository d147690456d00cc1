// The camera selection dialog shown at start-up when two or more cameras are present.
#pragma once

#include "mfc/Afx.h"

class CDeviceSelectDlg : public CDialogEx {
    DECLARE_DYNAMIC(CDeviceSelectDlg)

public:
    CDeviceSelectDlg();
    ~CDeviceSelectDlg() override;

    int m_nDeviceIndex = 0;  // 0-based selection of the combo box

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // OK stores the choice in DeviceNo and ends the dialog; Cancel keeps DeviceNo.
    void OnBnClickedOk();
    void OnBnClickedCancel();

    DECLARE_MESSAGE_MAP()
};
