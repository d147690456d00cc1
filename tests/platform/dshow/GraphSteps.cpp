#include "GraphSteps.h"

#include <cstdlib>

namespace {

template <class T>
void release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

void** out(auto*& p) {
    return reinterpret_cast<void**>(&p);
}

enum class Walk { Remove, Disconnect };

void walkDownstream(IGraphBuilder* graph, IBaseFilter* filter, Walk walk) {
    if (!filter)
        return;
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return;
    pins->Reset();
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        if (!pin)
            continue;
        IPin* peer = nullptr;
        pin->ConnectedTo(&peer);
        if (!peer) {
            pin->Release();
            continue;
        }
        PIN_INFO info{};
        if (FAILED(peer->QueryPinInfo(&info))) {
            peer->Release();
            pin->Release();
            break;
        }
        if (info.dir == PINDIR_INPUT) {
            walkDownstream(graph, info.pFilter, walk);
            graph->Disconnect(peer);
            graph->Disconnect(pin);
            if (walk == Walk::Remove)
                graph->RemoveFilter(info.pFilter);
        }
        release(info.pFilter);
        peer->Release();
        pin->Release();
    }
    pins->Release();
}

// Asks the driver for the requested size with every VIDEOINFOHEADER capability.
void requestSize(CaptureGraph& g, int count, int size) {
    if (size != sizeof(VIDEO_STREAM_CONFIG_CAPS) || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* caps = nullptr;
        VIDEO_STREAM_CONFIG_CAPS scc;
        if (FAILED(g.config->GetStreamCaps(i, &caps, reinterpret_cast<BYTE*>(&scc))))
            continue;
        if (caps->formattype == FORMAT_VideoInfo && caps->cbFormat >= sizeof(VIDEOINFOHEADER) &&
            caps->pbFormat) {
            AM_MEDIA_TYPE* current = nullptr;
            if (g.config->GetFormat(&current) == S_OK && current && current->pbFormat) {
                auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat);
                LONG oldWidth = vih->bmiHeader.biWidth, oldHeight = vih->bmiHeader.biHeight;
                vih->bmiHeader.biWidth = g.width;
                vih->bmiHeader.biHeight = g.height;
                if (g.config->SetFormat(current) != S_OK) {
                    g.width = oldWidth;
                    g.height = std::abs(oldHeight);
                    g.sizeRefused = true;
                }
            }
            deleteMediaType(current);
        }
        deleteMediaType(caps);
    }
}

}  // namespace

void deleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    if (mt->cbFormat != 0) {
        CoTaskMemFree(mt->pbFormat);
        mt->cbFormat = 0;
        mt->pbFormat = nullptr;
    }
    if (mt->pUnk) {
        mt->pUnk->Release();
        mt->pUnk = nullptr;
    }
    CoTaskMemFree(mt);
}

void removeDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    walkDownstream(graph, filter, Walk::Remove);
}
void disconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    walkDownstream(graph, filter, Walk::Disconnect);
}

int buildGraph(CaptureGraph& g, int deviceNumber, ISampleGrabberCB* callback) {
    if (CoInitialize(nullptr) != S_OK)
        return -1;
    g.comInitialised = true;
    const DWORD inproc = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
    if (CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, inproc, IID_ICreateDevEnum,
                         out(g.devEnum)) != S_OK)
        return -2;
    IEnumMoniker* monikers = nullptr;
    if (g.devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK ||
        !monikers)
        return -3;
    IMoniker* moniker = nullptr;
    for (int n = 1; monikers->Next(1, &moniker, nullptr) == S_OK; ++n) {
        if (n == deviceNumber)
            break;
        release(moniker);
    }
    bool found = moniker != nullptr;
    HRESULT bound =
        found ? moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, out(g.capture)) : E_FAIL;
    release(moniker);
    release(monikers);
    if (!found)
        return -4;
    if (bound != S_OK)
        return -5;
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, inproc, IID_IGraphBuilder, out(g.graph)) !=
        S_OK)
        return -6;
    if (g.graph->QueryInterface(IID_IMediaControl, out(g.control)) != S_OK)
        return -7;
    if (g.graph->AddFilter(g.capture, u"Video Capture") != S_OK)
        return -8;
    if (CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         out(g.grabberFilter)) != S_OK)
        return -9;
    if (g.grabberFilter->QueryInterface(IID_ISampleGrabber, out(g.grabber)) != S_OK)
        return -10;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    if (g.grabber->SetMediaType(&mt) != S_OK)
        return -11;
    g.grabber->SetCallback(callback, 1);
    g.grabber->SetBufferSamples(TRUE);
    if (g.graph->AddFilter(g.grabberFilter, u"SamGra") != S_OK)
        return -12;
    if (CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, inproc, IID_ICaptureGraphBuilder2,
                         out(g.builder)) != S_OK)
        return -13;
    if (g.builder->SetFiltergraph(g.graph) != S_OK)
        return -14;
    if (CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_ALL, IID_ICaptureGraphBuilder2,
                         g.pageBuilder.putVoid()) != S_OK)
        return -15;
    if (g.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Interleaved, g.capture,
                                 IID_IAMStreamConfig, out(g.config)) != S_OK &&
        g.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g.capture,
                                 IID_IAMStreamConfig, out(g.config)) != S_OK)
        return -16;
    int count = 0, size = 0;
    if (g.config->GetNumberOfCapabilities(&count, &size) != S_OK)
        return -17;
    requestSize(g, count, size);
    connectGrabber(g);
    return 0;
}

void connectGrabber(CaptureGraph& g) {
    g.builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, g.capture, nullptr,
                            g.grabberFilter);
    g.connectedImageSize = 0;
    AM_MEDIA_TYPE mt{};
    if (g.grabber->GetConnectedMediaType(&mt) == S_OK) {
        if (mt.pbFormat)
            g.connectedImageSize =
                reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biSizeImage;
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
    }
}

void teardown(CaptureGraph& g) {
    if (g.capture)
        removeDownstream(g.graph, g.capture);
    release(g.config);
    g.pageBuilder.reset();
    release(g.builder);
    if (g.grabber) {
        g.grabber->SetBufferSamples(FALSE);
        g.grabber->SetCallback(nullptr, 0);
        release(g.grabber);
    }
    release(g.grabberFilter);
    release(g.control);
    release(g.graph);
    release(g.capture);
    release(g.devEnum);
    if (g.comInitialised)
        CoUninitialize();
    g.comInitialised = false;
}
