// The main dialog's commands on the capture graph and the latest frame: start and stop, the
// camera's stream-format and image-quality pages, saving, and stopping at destruction.
#include <cstdio>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "FrameRing.h"
#include "RovUtil/RovUtil.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "dshow/CaptureSource.h"
#include "kernel/WinKernel.h"
#include "olepro/OlePro.h"
#include "resource.h"

namespace {

// The graph's event interface, or NULL when there is no graph (or it has none).
IMediaEventEx* graphEvents() {
    IMediaEventEx* events = nullptr;
    if (ImgAcqCtrl.m_pGraph == nullptr ||
        ImgAcqCtrl.m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)) !=
            S_OK)
        return nullptr;
    return events;
}

// Reads every event the graph has queued; true, with the cause's text, when one of them
// ended the stream.
bool takeStreamEnd(std::string* cause) {
    IMediaEventEx* events = graphEvents();
    if (events == nullptr)
        return false;
    bool ended = false;
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        if (!ended && (code == EC_DEVICE_LOST || code == EC_ERRORABORT)) {
            ended = true;
            *cause = captureErrorText(code == EC_DEVICE_LOST ? captureError(ENODEV)
                                                             : static_cast<HRESULT>(param1));
        }
        events->FreeEventParams(code, param1, param2);
    }
    events->Release();
    return ended;
}

// Events go to wnd as WM_GRAPHNOTIFY (NULL: no longer).
void notifyGraphEvents(HWND wnd) {
    if (IMediaEventEx* events = graphEvents()) {
        events->SetNotifyWindow(reinterpret_cast<OAHWND>(wnd), WM_GRAPHNOTIFY, 0);
        events->Release();
    }
}

}  // namespace

void CTessaroDlg::StopGraph() {
    ImgAcqCtrl.m_nRunning = 0;
    if (ImgAcqCtrl.m_pMediaControl)
        ImgAcqCtrl.m_pMediaControl->Stop();
    if (ImgAcqCtrl.m_pGrabber)
        ImgAcqCtrl.m_pGrabber->SetBufferSamples(FALSE);
}

// False when the camera could not start; the operator has then been told, and the dialog
// is stopped.
bool CTessaroDlg::RunGraph() {
    if (ImgAcqCtrl.m_pGrabber)
        ImgAcqCtrl.m_pGrabber->SetBufferSamples(TRUE);
    // What an earlier run left in the queue is no news about this one.
    std::string stale;
    takeStreamEnd(&stale);
    notifyGraphEvents(m_hWnd);
    const HRESULT hr = ImgAcqCtrl.m_pMediaControl ? ImgAcqCtrl.m_pMediaControl->Run() : S_OK;
    ImgAcqCtrl.m_nRunning = 1;
    if (FAILED(hr)) {
        ShowCameraStopped("The camera could not be started: ", captureErrorText(hr));
        return false;
    }
    return true;
}

// The camera stopped by itself or would not start: the dialog goes back to its stopped state
// with the last picture kept, and the operator is told why. A start tries the camera again.
void CTessaroDlg::ShowCameraStopped(const char* what, const std::string& cause) {
    StopGraph();
    ::CheckDlgButton(m_hWnd, IDC_START_STOP, BST_UNCHECKED);
    SetDlgItemText(IDC_START_STOP, "調整開始");
    MessageBoxA(m_hWnd, (what + cause).c_str(), "Tessaro", MB_OK | MB_ICONWARNING);
}

void CTessaroDlg::OnGraphNotify() {
    std::string cause;
    // Events that arrive after the operator stopped are read and dropped.
    if (takeStreamEnd(&cause) && ImgAcqCtrl.m_nRunning)
        ShowCameraStopped("The camera stopped: ", cause);
}

LRESULT CTessaroDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GRAPHNOTIFY) {
        OnGraphNotify();
        return 0;
    }
    return CDialogEx::WindowProc(msg, wParam, lParam);
}

void CTessaroDlg::OnStartStop() {
    if (ImgAcqCtrl.m_nRunning) {
        StopGraph();
        SetDlgItemText(IDC_START_STOP, "調整開始");
        return;
    }
    RovUtilOverlayClear();
    InvalidateRect(nullptr, TRUE);
    // Reset while the graph is stopped, so the graph starts empty.
    FocusHistory.Reset();
    if (RunGraph())
        SetDlgItemText(IDC_START_STOP, "停止");
}

namespace {

// Reads the stored stream configuration's format; true with the new size for a video-info
// format. The media type is freed either way.
bool readConnectedSize(int* width, int* height) {
    if (ImgAcqCtrl.m_pStreamConfig == nullptr)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    if (ImgAcqCtrl.m_pStreamConfig->GetFormat(&mt) != S_OK || mt == nullptr)
        return false;
    bool ok = false;
    if (mt->formattype == FORMAT_VideoInfo && mt->pbFormat != nullptr &&
        mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER& h =
            reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
        *width = h.biWidth;
        *height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        ok = true;
    }
    DeleteMediaType(mt);
    return ok;
}

// Shows the property pages of object; false when it has none or they cannot be listed.
bool showPages(HWND owner, IUnknown* object) {
    ISpecifyPropertyPages* pages = nullptr;
    if (object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)) !=
            S_OK ||
        pages == nullptr)
        return false;
    CAUUID ids{};
    const bool listed = SUCCEEDED(pages->GetPages(&ids));
    if (listed) {
        OleCreatePropertyFrame(owner, 30, 30, nullptr, 1, &object, ids.cElems, ids.pElems, 0, 0,
                               nullptr);
        CoTaskMemFree(ids.pElems);
    }
    pages->Release();
    return listed;
}

}  // namespace

void CTessaroDlg::OnCaptureFormat() {
    const bool wasRunning = ImgAcqCtrl.m_nRunning != 0;
    if (wasRunning)
        StopGraph();
    ImgAcqCtrl.DisconnectDownstream(ImgAcqCtrl.m_pGraph, ImgAcqCtrl.m_pCapture);

    IAMStreamConfig* config = nullptr;
    ICaptureGraphBuilder2* builder = ImgAcqCtrl.m_pFormatBuilder.get();
    if (builder != nullptr &&
        builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, ImgAcqCtrl.m_pCapture,
                               IID_IAMStreamConfig, reinterpret_cast<void**>(&config)) != S_OK)
        builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, ImgAcqCtrl.m_pCapture,
                               IID_IAMStreamConfig, reinterpret_cast<void**>(&config));

    int width = 0;
    int height = 0;
    const bool shown = config != nullptr && showPages(m_hWnd, config);
    if (shown && readConnectedSize(&width, &height)) {
        ImgAcqCtrl.SetupBuffers(width, height);
        SetDefaultAreas(ImgAcqCtrl.m_nXsize, ImgAcqCtrl.m_nYsize);
        SetSpinRanges();
        const ADJUST_VALUES s = AdjustSettings.Get();
        const AREA* areas[] = {&s.Area, &s.WhiteArea, &s.BlackArea};
        const int fields[][4] = {{IDC_AREA_X, IDC_AREA_Y, IDC_AREA_WIDTH, IDC_AREA_HEIGHT},
                                 {IDC_WHITE_X, IDC_WHITE_Y, IDC_WHITE_WIDTH, IDC_WHITE_HEIGHT},
                                 {IDC_BLACK_X, IDC_BLACK_Y, IDC_BLACK_WIDTH, IDC_BLACK_HEIGHT}};
        // Each field's change notification stores its value bounded by the new size.
        for (int a = 0; a < 3; ++a) {
            SetDlgItemInt(fields[a][0], static_cast<UINT>(areas[a]->x), TRUE);
            SetDlgItemInt(fields[a][1], static_cast<UINT>(areas[a]->y), TRUE);
            SetDlgItemInt(fields[a][2], static_cast<UINT>(areas[a]->width), TRUE);
            SetDlgItemInt(fields[a][3], static_cast<UINT>(areas[a]->height), TRUE);
        }
        SetTitle();
    } else {
        // Without a page or a readable format the grabber is connected again at the format
        // in force, so the live picture does not silently stop; areas and title stay.
        ImgAcqCtrl.SetupBuffers(ImgAcqCtrl.m_nXsize, ImgAcqCtrl.m_nYsize);
    }
    if (config != nullptr)
        config->Release();

    RovUtilOverlayClear();
    InvalidateRect(nullptr, TRUE);
    if (wasRunning)
        RunGraph();
}

void CTessaroDlg::OnImageQuality() {
    if (ImgAcqCtrl.m_pCapture != nullptr)
        showPages(m_hWnd, ImgAcqCtrl.m_pCapture);
}

void CTessaroDlg::OnSaveImage() {
    CFileDialog dlg(FALSE, "bmp", "Untitled", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "ビットマップ ファイル(*.bmp)|*.bmp||", nullptr, 0, TRUE);
    if (m_szSaveFolder[0] != '\0')
        dlg.m_ofn.lpstrInitialDir = m_szSaveFolder;
    if (dlg.DoModal() != IDOK)
        return;

    int saved = 0;
    {
        CWaitCursor wait;
        CLatestFrame latest(ImgAcqCtrl.m_FrameRing);
        if (latest.Image() != nullptr)
            saved = DibSave(dlg.GetPathName(), latest.Image());
        if (saved)
            GetCurrentDirectoryA(sizeof m_szSaveFolder, m_szSaveFolder);
    }
    if (!saved) {
        // The writers leave an existing file as it was; the operator is told the path.
        char text[400];
        std::snprintf(text, sizeof text, "The image could not be saved:\n%s",
                      dlg.GetPathName().GetString());
        MessageBoxA(m_hWnd, text, "Tessaro", MB_OK | MB_ICONWARNING);
    }
}

void CTessaroDlg::OnDestroy() {
    notifyGraphEvents(nullptr);
    StopGraph();
    ForgetViewPanelsWindow(m_hWnd);
    CDialogEx::OnDestroy();
}
