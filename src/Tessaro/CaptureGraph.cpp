// Building, reconnecting and tearing down the capture graph: the chosen device's capture
// filter feeding a Sample Grabber that accepts only 24-bit RGB video.
#include "CImgAcqCtrl.h"

void DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (pmt == nullptr)
        return;
    if (pmt->cbFormat != 0) {
        CoTaskMemFree(pmt->pbFormat);
        pmt->cbFormat = 0;
        pmt->pbFormat = nullptr;
    }
    if (pmt->pUnk) {
        pmt->pUnk->Release();
        pmt->pUnk = nullptr;
    }
    CoTaskMemFree(pmt);
}

namespace {

// Releases a plain interface field holding one reference.
template <typename T>
void ReleaseField(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

enum class Downstream { Remove, Disconnect };

void WalkDownstream(IGraphBuilder* graph, IBaseFilter* filter, Downstream action) {
    // A filter outside any graph has no connections to walk.
    if (graph == nullptr || filter == nullptr)
        return;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || pins == nullptr)
        return;
    pins->Reset();
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        if (pin == nullptr)
            continue;
        IPin* peer = nullptr;
        // Unconnected pins are released and skipped.
        if (pin->ConnectedTo(&peer) != S_OK || peer == nullptr) {
            pin->Release();
            continue;
        }
        PIN_INFO info{};
        // A peer that cannot describe itself ends the walk for this filter, so pins enumerated
        // after it stay connected.
        if (FAILED(peer->QueryPinInfo(&info))) {
            peer->Release();
            pin->Release();
            break;
        }
        if (info.dir == PINDIR_INPUT) {
            // Depth first: the filters behind the peer go before the peer itself.
            WalkDownstream(graph, info.pFilter, action);
            // IGraphBuilder::Disconnect breaks only the pin it is given, so both ends are
            // disconnected.
            graph->Disconnect(peer);
            graph->Disconnect(pin);
            if (action == Downstream::Remove)
                graph->RemoveFilter(info.pFilter);
        }
        // QueryPinInfo hands back a counted reference to the owning filter, which is given back
        // here.
        if (info.pFilter)
            info.pFilter->Release();
        peer->Release();
        pin->Release();
    }
    pins->Release();
}

}  // namespace

void CImgAcqCtrl::RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    WalkDownstream(graph, filter, Downstream::Remove);
}

// The filters stay in the graph, unconnected, so they can be connected anew.
void CImgAcqCtrl::DisconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    WalkDownstream(graph, filter, Downstream::Disconnect);
}

// Takes monikers from the start until the one numbered m_nDeviceNo (1-based). -4 when the
// number lies outside the enumeration; nothing is then bound, and each moniker taken is
// released once.
int CImgAcqCtrl::FindDevice(IEnumMoniker* monikers, IMoniker** chosen) {
    *chosen = nullptr;
    if (m_nDeviceNo < 1)
        return -4;
    IMoniker* moniker = nullptr;
    // With m_nDeviceNo 2, the first moniker is released and the second is returned with its
    // reference, which the caller must release.
    for (int number = 1;; ++number) {
        if (monikers->Next(1, &moniker, nullptr) != S_OK || moniker == nullptr)
            return -4;
        if (number == m_nDeviceNo)
            break;
        moniker->Release();
        moniker = nullptr;
    }
    *chosen = moniker;
    return 0;
}

// Asks the driver for m_nXsize x m_nYsize through every capability that describes a
// VIDEOINFOHEADER format. A refusal takes the driver's current size and lays the areas out
// anew for it.
void CImgAcqCtrl::RequestCaptureSize(int count, int capsSize) {
    // GetStreamCaps writes capsSize bytes into scc, so any other size would not fit the local
    // structure.
    if (capsSize != sizeof(VIDEO_STREAM_CONFIG_CAPS) || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* caps = nullptr;
        VIDEO_STREAM_CONFIG_CAPS scc;
        if (FAILED(m_pStreamConfig->GetStreamCaps(i, &caps, reinterpret_cast<BYTE*>(&scc))))
            continue;
        if (caps == nullptr || caps->formattype != FORMAT_VideoInfo ||
            caps->cbFormat < sizeof(VIDEOINFOHEADER) || caps->pbFormat == nullptr) {
            DeleteMediaType(caps);
            continue;
        }
        AM_MEDIA_TYPE* current = nullptr;
        // Without a current format there is nothing to modify: skip this capability.
        if (m_pStreamConfig->GetFormat(&current) == S_OK && current != nullptr &&
            current->cbFormat >= sizeof(VIDEOINFOHEADER) && current->pbFormat != nullptr) {
            // The requested size is written into the driver's current format, not into the
            // capability, so each qualifying capability asks again for the same size.
            BITMAPINFOHEADER& bih =
                reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat)->bmiHeader;
            const LONG driverWidth = bih.biWidth;
            const LONG driverHeight = bih.biHeight;
            bih.biWidth = m_nXsize;
            bih.biHeight = m_nYsize;
            // A negative height marks a top-down image. A refused 640 x -480 becomes m_nXsize 640
            // and m_nYsize 480, and the areas are laid out for that size.
            if (m_pStreamConfig->SetFormat(current) != S_OK) {
                m_nXsize = driverWidth;
                m_nYsize = driverHeight < 0 ? -driverHeight : driverHeight;
                SetDefaultAreas(m_nXsize, m_nYsize);
            }
        }
        DeleteMediaType(current);
        DeleteMediaType(caps);
    }
}

// Each step that fails returns its own code, -1 to -17, and leaves the interfaces already taken in
// their fields for Teardown to release. Returns 0 once the buffers are set up for the final size.
int CImgAcqCtrl::BuildGraph() {
    const HRESULT init = CoInitialize(nullptr);
    if (init != S_OK) {
        // S_FALSE still counts one initialisation: give it back so COM stays as found.
        if (SUCCEEDED(init))
            CoUninitialize();
        return -1;
    }
    // Teardown calls CoUninitialize only while this is set, pairing it with this successful call.
    m_bComInitialized = true;
    if (CoCreateInstance(CLSID_SystemDeviceEnum, nullptr,
                         CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICreateDevEnum,
                         reinterpret_cast<void**>(&m_pDevEnum)) != S_OK)
        return -2;

    IEnumMoniker* monikers = nullptr;
    if (m_pDevEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK ||
        monikers == nullptr) {
        if (monikers)
            monikers->Release();
        return -3;
    }
    IMoniker* moniker = nullptr;
    int code = FindDevice(monikers, &moniker);
    // code 0 means FindDevice returned a moniker, so it is not null here.
    if (code == 0 && moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                           reinterpret_cast<void**>(&m_pCapture)) != S_OK)
        code = -5;
    if (moniker)
        moniker->Release();
    monikers->Release();
    if (code != 0)
        return code;

    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                         IID_IGraphBuilder, reinterpret_cast<void**>(&m_pGraph)) != S_OK)
        return -6;
    if (m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl)) !=
        S_OK)
        return -7;
    if (m_pGraph->AddFilter(m_pCapture, u"Video Capture") != S_OK)
        return -8;
    if (CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         reinterpret_cast<void**>(&m_pGrabberFilter)) != S_OK)
        return -9;
    if (m_pGrabberFilter->QueryInterface(IID_ISampleGrabber,
                                         reinterpret_cast<void**>(&m_pGrabber)) != S_OK)
        return -10;
    // Only the major type and subtype are fixed. With no format block, the frame size comes from
    // the pin connection, and this stack type is never passed to DeleteMediaType.
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    if (m_pGrabber->SetMediaType(&mt) != S_OK)
        return -11;
    // Mode 1 makes the grabber deliver each frame as a buffer copy to m_pCallback.
    m_pGrabber->SetCallback(m_pCallback, 1);
    m_pGrabber->SetBufferSamples(TRUE);
    if (m_pGraph->AddFilter(m_pGrabberFilter, u"SamGra") != S_OK)
        return -12;
    if (CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr,
                         CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICaptureGraphBuilder2,
                         reinterpret_cast<void**>(&m_pBuilder)) != S_OK)
        return -13;
    if (m_pBuilder->SetFiltergraph(m_pGraph) != S_OK)
        return -14;
    if (CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_ALL, IID_ICaptureGraphBuilder2,
                         m_pFormatBuilder.putVoid()) != S_OK)
        return -15;
    // An interleaved capture pin is tried before a plain video one. The first that yields
    // IAMStreamConfig is kept.
    if (m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, m_pCapture,
                                  IID_IAMStreamConfig,
                                  reinterpret_cast<void**>(&m_pStreamConfig)) != S_OK &&
        m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, m_pCapture,
                                  IID_IAMStreamConfig,
                                  reinterpret_cast<void**>(&m_pStreamConfig)) != S_OK)
        return -16;
    int count = 0;
    int capsSize = 0;
    if (m_pStreamConfig->GetNumberOfCapabilities(&count, &capsSize) != S_OK)
        return -17;
    // RequestCaptureSize may replace m_nXsize and m_nYsize, so the buffers are sized after it.
    RequestCaptureSize(count, capsSize);
    SetupBuffers(m_nXsize, m_nYsize);
    return 0;
}

// Each field is checked before it is used, so a partly built graph tears down too. Downstream
// filters leave the graph while it still exists. The grabber's callback is cleared before its
// release, so no frame reaches m_pCallback afterwards. COM is uninitialised only after every
// interface has been released.
void CImgAcqCtrl::Teardown() {
    if (m_pCapture)
        RemoveDownstream(m_pGraph, m_pCapture);
    ReleaseField(m_pStreamConfig);
    m_pFormatBuilder.reset();
    ReleaseField(m_pBuilder);
    if (m_pGrabber) {
        m_pGrabber->SetBufferSamples(FALSE);
        m_pGrabber->SetCallback(nullptr, 0);
        ReleaseField(m_pGrabber);
    }
    ReleaseField(m_pGrabberFilter);
    ReleaseField(m_pMediaControl);
    ReleaseField(m_pGraph);
    ReleaseField(m_pCapture);
    ReleaseField(m_pDevEnum);
    if (m_bComInitialized) {
        CoUninitialize();
        m_bComInitialized = false;
    }
    FreeBuffers();
}
