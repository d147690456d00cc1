/*
 * Builds the test capture graph one step at a time: COM, the first video-input device bound to a
 * filter, a filter graph, a Sample Grabber fixed to RGB24 in VideoInfo format, and a capture graph
 * builder with the capture pin's stream config, then an optional size request and the grabber
 * connection. Each interface is written straight into its CaptureGraph field as it is created, so
 * a build that stops early leaves partial state that teardown releases. connectGrabber can run
 * again after disconnectDownstream. teardown is meant to follow every buildGraph, whatever it
 * returned, and it removes the downstream filters before it releases the graph.
 */
#include "GraphSteps.h"

namespace {

// Releasing also sets the pointer to null, so a second teardown or walk does not release it again.
template <class T>
void release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// Lets COM out-parameters write straight into a typed CaptureGraph field.
void** out(auto*& p) {
    return reinterpret_cast<void**>(&p);
}

enum class Walk { Remove, Disconnect };

// Depth-first: for each pin connected to an input pin, the walk first recurses into that pin's
// filter, so the deepest links are cut before upstream ones. Input pins of filter have output
// peers and are skipped, which keeps the walk downstream. Both ends are disconnected because
// Disconnect acts on one pin only.
void walkDownstream(IGraphBuilder* graph, IBaseFilter* filter, Walk walk) {
    IEnumPins* pins = nullptr;
    if (!filter || FAILED(filter->EnumPins(&pins)))
        return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        PIN_INFO info{};
        // If QueryPinInfo fails, info.pFilter stays null, and release below tolerates that.
        if (pin->ConnectedTo(&peer) == S_OK && SUCCEEDED(peer->QueryPinInfo(&info))) {
            if (info.dir == PINDIR_INPUT) {
                walkDownstream(graph, info.pFilter, walk);
                graph->Disconnect(peer);
                graph->Disconnect(pin);
                if (walk == Walk::Remove)
                    graph->RemoveFilter(info.pFilter);
            }
            // QueryPinInfo returned the peer's filter with a reference added, so it is released
            // whether or not that pin was walked.
            release(info.pFilter);
        }
        release(peer);
        release(pin);
    }
    pins->Release();
}

// Asks the device for the graph's size through its current format.
HRESULT requestSize(CaptureGraph& g) {
    AM_MEDIA_TYPE* current = nullptr;
    HRESULT hr = g.config->GetFormat(&current);
    if (FAILED(hr))
        return hr;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(current->pbFormat);
    vih->bmiHeader.biWidth = g.width;
    vih->bmiHeader.biHeight = g.height;
    hr = g.config->SetFormat(current);
    deleteMediaType(current);
    return hr;
}

}  // namespace

// Meant for media types allocated whole by a callee, as GetFormat does; a caller-owned
// AM_MEDIA_TYPE frees only its members, as connectGrabber does.
void deleteMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    CoTaskMemFree(mt->pbFormat);
    release(mt->pUnk);
    CoTaskMemFree(mt);
}

void removeDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    walkDownstream(graph, filter, Walk::Remove);
}
void disconnectDownstream(IGraphBuilder* graph, IBaseFilter* filter) {
    walkDownstream(graph, filter, Walk::Disconnect);
}

HRESULT buildGraph(CaptureGraph& g, ISampleGrabberCB* callback) {
    // Only S_OK sets comInitialised; S_FALSE from CoInitialize ends the build with E_UNEXPECTED.
    HRESULT hr = CoInitialize(nullptr);
    if (hr != S_OK)
        return FAILED(hr) ? hr : E_UNEXPECTED;
    g.comInitialised = true;
    const DWORD inproc = CLSCTX_INPROC_SERVER;
    if (FAILED(hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, inproc, IID_ICreateDevEnum,
                                     out(g.devEnum))))
        return hr;
    IEnumMoniker* monikers = nullptr;
    // An empty category gives S_FALSE with no enumerator, and that S_FALSE is returned before
    // monikers is touched.
    if ((hr = g.devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0)) !=
        S_OK)
        return hr;
    IMoniker* moniker = nullptr;
    hr = monikers->Next(1, &moniker, nullptr);
    monikers->Release();
    if (hr != S_OK)
        return hr;
    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, out(g.capture));
    moniker->Release();
    // The chain stops at the first call that fails, and hr holds that failure for the caller.
    if (FAILED(hr) ||
        FAILED(hr = CoCreateInstance(CLSID_FilterGraph, nullptr, inproc, IID_IGraphBuilder,
                                     out(g.graph))) ||
        FAILED(hr = g.graph->QueryInterface(IID_IMediaControl, out(g.control))) ||
        FAILED(hr = g.graph->AddFilter(g.capture, u"Video Capture")) ||
        FAILED(hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, inproc, IID_IBaseFilter,
                                     out(g.grabberFilter))) ||
        FAILED(hr = g.grabberFilter->QueryInterface(IID_ISampleGrabber, out(g.grabber))))
        return hr;
    AM_MEDIA_TYPE mt{};
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_RGB24;
    mt.formattype = FORMAT_VideoInfo;
    // The type is set before connecting, so RenderStream can only connect RGB24 in VideoInfo
    // format; a mode of 1 selects BufferCB.
    if (FAILED(hr = g.grabber->SetMediaType(&mt)) ||
        FAILED(hr = g.grabber->SetCallback(callback, 1)) ||
        FAILED(hr = g.grabber->SetBufferSamples(TRUE)) ||
        FAILED(hr = g.graph->AddFilter(g.grabberFilter, u"SamGra")) ||
        FAILED(hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, inproc,
                                     IID_ICaptureGraphBuilder2, out(g.builder))) ||
        FAILED(hr = g.builder->SetFiltergraph(g.graph)) ||
        FAILED(hr = g.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, g.capture,
                                             IID_IAMStreamConfig, out(g.config))))
        return hr;
    // The size is asked for only when a width is given, and it is set before connectGrabber so the
    // connection uses it.
    if (g.width > 0 && FAILED(hr = requestSize(g)))
        return hr;
    return connectGrabber(g);
}

HRESULT connectGrabber(CaptureGraph& g) {
    // The size is cleared first, so any early return leaves it at 0, the marker for no connection.
    g.connectedImageSize = 0;
    HRESULT hr = g.builder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Video, g.capture,
                                         nullptr, g.grabberFilter);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE mt{};
    if (FAILED(hr = g.grabber->GetConnectedMediaType(&mt)))
        return hr;
    // The size is read only when the format block is large enough for a VIDEOINFOHEADER; a
    // biSizeImage of 0 ends in E_UNEXPECTED.
    if (mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        g.connectedImageSize =
            reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biSizeImage;
    CoTaskMemFree(mt.pbFormat);
    release(mt.pUnk);
    return g.connectedImageSize ? S_OK : E_UNEXPECTED;
}

void teardown(CaptureGraph& g) {
    // Downstream filters are removed while the graph is still held; walkDownstream needs it to
    // disconnect them.
    if (g.capture)
        removeDownstream(g.graph, g.capture);
    release(g.config);
    release(g.builder);
    if (g.grabber) {
        // Buffering is switched off and the callback cleared before the release, so the grabber
        // drops its reference to the caller's callback.
        g.grabber->SetBufferSamples(FALSE);
        g.grabber->SetCallback(nullptr, 0);
        release(g.grabber);
    }
    release(g.grabberFilter);
    release(g.control);
    release(g.graph);
    release(g.capture);
    release(g.devEnum);
    // COM is uninitialised only after every interface above is released, and the flag is reset so
    // a repeated teardown does nothing.
    if (g.comInitialised)
        CoUninitialize();
    g.comInitialised = false;
}
