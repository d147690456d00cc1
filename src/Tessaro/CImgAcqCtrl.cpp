// The controller's life, its frame buffers and the per-frame pipeline.
#include "CImgAcqCtrl.h"

#include <algorithm>

#include "FocusAreas.h"
#include "FocusHistory.h"
#include "RovFcs/RovFcs.h"
#include "RovUtil/RovUtil.h"
#include "RunStats.h"
#include "ViewPanels.h"
#include "kernel/WinKernel.h"

// After the application object (TessaroMain.cpp) and before the device list (DeviceList.cpp);
// destroyed in the reverse order.
CImgAcqCtrl ImgAcqCtrl __attribute__((init_priority(65501)));

// ---- Callback object ------------------------------------------------------------------

HRESULT CSampleGrabberCB::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG CSampleGrabberCB::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CSampleGrabberCB::Release() {
    const LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT CSampleGrabberCB::SampleCB(double SampleTime, IMediaSample* pSample) {
    return S_OK;
}

HRESULT CSampleGrabberCB::BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) {
    ImgAcqCtrl.ProcessFrame(pBuffer, BufferLen);
    return S_OK;
}

// ---- Controller -----------------------------------------------------------------------

CImgAcqCtrl::CImgAcqCtrl() : m_pCallback(new CSampleGrabberCB) {}

CImgAcqCtrl::~CImgAcqCtrl() {
    // The graph and the buffers belong to Teardown; only the controller's own reference to
    // the callback object goes here.
    if (m_pCallback) {
        m_pCallback->Release();
        m_pCallback = nullptr;
    }
}

int CImgAcqCtrl::SetupBuffers(int width, int height) {
    if (m_pBuilder)
        m_pBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, m_pCapture, nullptr,
                                 m_pGrabberFilter);

    // Without a connected VIDEOINFOHEADER format there is nothing to size the slots by: the
    // ring stays without images and every frame is skipped.
    BITMAPINFOHEADER connected{};
    bool haveFormat = false;
    AM_MEDIA_TYPE mt{};
    if (m_pGrabber && m_pGrabber->GetConnectedMediaType(&mt) == S_OK) {
        if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat != nullptr &&
            mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
            connected = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
            haveFormat = true;
        }
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
    }

    FreeBuffers();
    if (haveFormat)
        m_FrameRing.Allocate(width, height, connected);
    m_FrameRing.writeIndex = 0;
    m_FrameRing.latestIndex.store(0, std::memory_order_release);
    m_nXsize = width;
    m_nYsize = height;

    // Exactly 640 x 480 gets 1.0 through the second rule.
    double s = 1.0;
    if (!(width < 640 && height < 480))
        s = std::min(640.0 / width, 480.0 / height);
    m_DisplayScale.scaleX = s;
    m_DisplayScale.scaleY = s;
    m_DisplayScale.width = RovUtilRound(s * width);
    m_DisplayScale.height = RovUtilRound(s * height);
    RovUtilSetDrawScale(s, s, nullptr, nullptr);
    RovUtilOverlaySetScale(s, s, nullptr, nullptr);
    return 0;
}

void CImgAcqCtrl::FreeBuffers() {
    m_FrameRing.Free();
}

namespace {

// MTF leaves its result unwritten when there is no contrast; its values are never negative.
constexpr double NoMtfValue = -1.0;

}  // namespace

void CImgAcqCtrl::ProcessFrame(const BYTE* frame, LONG length) {
    if (length < 0)
        return;
    HDIB img = m_FrameRing.Store(frame, static_cast<size_t>(length));
    if (img == nullptr)
        return;
    const int width = DibGetWidth(img);
    const int height = DibGetHeight(img);
    const ADJUST_VALUES settings = AdjustSettings.Get();
    const RECT area = ClipArea(settings.Area, width, height);

    RovFcsSetImage(img);
    double v = NoMtfValue;
    bool haveValue;
    if (settings.AdjustMode == ADJUST_MODE_DFS) {
        RovFcsSetMode(ROV_FCS_MODE_DFS);
        RovFcsSetDfsSearchArea(&area);
        RovFcsSetDfsNormalizeValue(DfsNormalizeValue(area, settings.Normalize));
        haveValue = RovFcsCalcDfs(&v) == ROV_OK;
    } else {
        RovFcsSetMode(ROV_FCS_MODE_MTF);
        RovFcsSetMtfSearchArea(&area);
        const RECT white = ClipArea(settings.WhiteArea, width, height);
        RovFcsSetMtfWhiteArea(&white);
        const RECT black = ClipArea(settings.BlackArea, width, height);
        RovFcsSetMtfBlackArea(&black);
        haveValue = RovFcsCalcMtf(&v) == ROV_OK && v != NoMtfValue;
    }
    if (haveValue)
        FocusHistory.Append(v);
    InvalidateViewPanels();
    RunStats.framesProcessed.fetch_add(1, std::memory_order_relaxed);
}
