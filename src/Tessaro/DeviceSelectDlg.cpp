#include "DeviceSelectDlg.h"

#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CDeviceSelectDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CDeviceSelectDlg, CDialogEx)
    ON_BN_CLICKED(IDOK, &CDeviceSelectDlg::OnBnClickedOk)
    ON_BN_CLICKED(IDCANCEL, &CDeviceSelectDlg::OnBnClickedCancel)
END_MESSAGE_MAP()

CDeviceSelectDlg::CDeviceSelectDlg() : CDialogEx(IDD_DEVICE_SELECT, nullptr) {}

CDeviceSelectDlg::~CDeviceSelectDlg() = default;

void CDeviceSelectDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_DEVICE_COMBO, m_nDeviceIndex);
}

BOOL CDeviceSelectDlg::OnInitDialog() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_COMBO));
    // Inserting at the end keeps the enumeration order despite the sorted-list style, so
    // item p is list position p.
    for (const DeviceEntry& entry : DeviceList)
        combo->InsertString(-1, entry.name);
    m_nDeviceIndex = ImgAcqCtrl.m_nDeviceNo - 1;
    // A stored number outside the list would leave nothing selected and let OK confirm no
    // camera: the first one stands in.
    if (m_nDeviceIndex < 0 || m_nDeviceIndex >= static_cast<int>(DeviceList.size()))
        m_nDeviceIndex = 0;
    CDialogEx::OnInitDialog();
    return TRUE;
}

void CDeviceSelectDlg::OnBnClickedOk() {
    if (!UpdateData(TRUE))
        return;
    if (m_nDeviceIndex < 0 || m_nDeviceIndex >= static_cast<int>(DeviceList.size()))
        return;
    ImgAcqCtrl.m_nDeviceNo = m_nDeviceIndex + 1;
    CDialogEx::OnOK();
}

void CDeviceSelectDlg::OnBnClickedCancel() {
    CDialogEx::OnCancel();
}
