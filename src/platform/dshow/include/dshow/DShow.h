// The media framework (DirectShow) subset of the stand-in platform: the system device
// enumerator, filters and pins, the filter graph with its media control, the capture graph
// builder, the sample grabber, stream configuration and the media type structures.
// Interfaces keep the platform's method names, parameter order and results. Unless noted,
// graph building calls belong to the thread that initialised COM; frames are delivered on
// the device's streaming thread.
#pragma once

#include "com/Com.h"

typedef LONGLONG REFERENCE_TIME;
typedef LONG OAFilterState;
typedef LONG_PTR OAHWND;

// ---- Result codes of the media framework -------------------------------------------------

#define VFW_S_NO_MORE_ITEMS       ((HRESULT)0x00040103L)
#define VFW_S_DUPLICATE_NAME      ((HRESULT)0x0004022DL)
#define VFW_S_STATE_INTERMEDIATE  ((HRESULT)0x00040237L)
#define VFW_S_NOPREVIEWPIN        ((HRESULT)0x0004027EL)
#define VFW_E_INVALIDMEDIATYPE    ((HRESULT)0x80040200L)
#define VFW_E_ALREADY_CONNECTED   ((HRESULT)0x80040204L)
#define VFW_E_FILTER_ACTIVE       ((HRESULT)0x80040205L)
#define VFW_E_NO_ACCEPTABLE_TYPES ((HRESULT)0x80040207L)
#define VFW_E_INVALID_DIRECTION   ((HRESULT)0x80040208L)
#define VFW_E_NOT_CONNECTED       ((HRESULT)0x80040209L)
#define VFW_E_NOT_FOUND           ((HRESULT)0x80040216L)
#define VFW_E_CANNOT_CONNECT      ((HRESULT)0x80040217L)
#define VFW_E_CANNOT_RENDER       ((HRESULT)0x80040218L)
#define VFW_E_NOT_STOPPED         ((HRESULT)0x80040224L)
#define VFW_E_WRONG_STATE         ((HRESULT)0x80040227L)
#define VFW_E_TYPE_NOT_ACCEPTED   ((HRESULT)0x8004022AL)
#define VFW_E_NOT_IN_GRAPH        ((HRESULT)0x8004025FL)

// ---- Identifiers (documented values, defined once in the library) -----------------------

extern const IID IID_IPin;
extern const IID IID_IEnumPins;
extern const IID IID_IEnumMediaTypes;
extern const IID IID_IMediaFilter;
extern const IID IID_IBaseFilter;
extern const IID IID_IEnumFilters;
extern const IID IID_IFilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaEventEx;
extern const IID IID_IMediaEventSink;
extern const IID IID_IMediaSample;
extern const IID IID_IMemInputPin;
extern const IID IID_IReferenceClock;
extern const IID IID_ICaptureGraphBuilder2;
extern const IID IID_IAMStreamConfig;
extern const IID IID_ICreateDevEnum;
extern const IID IID_ISampleGrabber;
extern const IID IID_ISampleGrabberCB;

extern const CLSID CLSID_SystemDeviceEnum;
extern const CLSID CLSID_VideoInputDeviceCategory;
extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_CaptureGraphBuilder2;
extern const CLSID CLSID_SampleGrabber;
extern const CLSID CLSID_NullRenderer;
extern const CLSID CLSID_SmartTee;

extern const GUID PIN_CATEGORY_CAPTURE;
extern const GUID PIN_CATEGORY_PREVIEW;

extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Interleaved;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_RGB32;
extern const GUID MEDIASUBTYPE_YUY2;
extern const GUID MEDIASUBTYPE_MJPG;
extern const GUID FORMAT_VideoInfo;
extern const GUID FORMAT_VideoInfo2;

// Property pages of the capture filter: the stream format (which capability to capture)
// and the image quality (the device's own controls).
extern const CLSID CLSID_StreamFormatPropertyPage;
extern const CLSID CLSID_ImageQualityPropertyPage;

// ---- Structures -------------------------------------------------------------------------

// A media type. pbFormat (cbFormat bytes) and the structure itself, when handed out by an
// interface, are task memory.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};
static_assert(sizeof(AM_MEDIA_TYPE) == 88, "AM_MEDIA_TYPE is 88 bytes on 64-bit");

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

struct VIDEO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG VideoStandard;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    int CropGranularityX;
    int CropGranularityY;
    int CropAlignX;
    int CropAlignY;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX;
    int OutputGranularityY;
    int StretchTapsX;
    int StretchTapsY;
    int ShrinkTapsX;
    int ShrinkTapsY;
    LONGLONG MinFrameInterval;
    LONGLONG MaxFrameInterval;
    LONG MinBitsPerSecond;
    LONG MaxBitsPerSecond;
};
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128);

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

#define MAX_PIN_NAME    128
#define MAX_FILTER_NAME 128

struct IBaseFilter;
struct IFilterGraph;

// pFilter holds a reference that the receiver releases.
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

// pGraph holds a reference (when not NULL) that the receiver releases.
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph;
};

// ---- Samples, pins and filters ----------------------------------------------------------

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
    virtual LONG GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG lLen) = 0;
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;

protected:
    ~IMediaSample() = default;
};

struct IEnumMediaTypes : IUnknown {
    // Each media type returned is task memory (free with the program's DeleteMediaType).
    virtual HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** ppEnum) = 0;

protected:
    ~IEnumMediaTypes() = default;
};

struct IPin : IUnknown {
    // Called on an output pin: connects to pReceivePin, with pmt (may be partial) or else
    // with the first of the pin's types that the receiver accepts.
    virtual HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    // Called on an input pin by the output pin connecting to it.
    virtual HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Disconnect() = 0;
    // The connected pin (one reference); VFW_E_NOT_CONNECTED and NULL when there is none.
    virtual HRESULT ConnectedTo(IPin** pPin) = 0;
    // Copies the connection's media type into pmt (its format block is task memory).
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* pPinDir) = 0;
    virtual HRESULT QueryId(LPWSTR* Id) = 0;
    // S_OK when the pin would accept pmt, S_FALSE otherwise.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
    virtual HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) = 0;
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;

protected:
    ~IPin() = default;
};

// How an input pin takes samples from the output pin feeding it, on the streaming thread.
struct IMemInputPin : IUnknown {
    virtual HRESULT Receive(IMediaSample* pSample) = 0;
    // S_OK when Receive may block, S_FALSE when it never does.
    virtual HRESULT ReceiveCanBlock() = 0;

protected:
    ~IMemInputPin() = default;
};

struct IEnumPins : IUnknown {
    virtual HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cPins) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** ppEnum) = 0;

protected:
    ~IEnumPins() = default;
};

struct IReferenceClock : IUnknown {
    virtual HRESULT GetTime(REFERENCE_TIME* pTime) = 0;

protected:
    ~IReferenceClock() = default;
};

struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    virtual HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock* pClock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** pClock) = 0;

protected:
    ~IMediaFilter() = default;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** ppEnum) = 0;
    virtual HRESULT FindPin(LPCWSTR Id, IPin** ppPin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* pInfo) = 0;
    // Called by the graph when the filter is added (pGraph set) or removed (pGraph NULL);
    // the filter keeps no reference to the graph.
    virtual HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR* pVendorInfo) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cFilters) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** ppEnum) = 0;

protected:
    ~IEnumFilters() = default;
};

// ---- The filter graph ---------------------------------------------------------------------

struct IFilterGraph : IUnknown {
    // Adds the filter (one reference held by the graph) under pName; a name already in use
    // is made unique and VFW_S_DUPLICATE_NAME returned.
    virtual HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    // Disconnects the filter's pins and removes it; VFW_E_NOT_FOUND when it is not in the
    // graph, VFW_E_NOT_STOPPED while the graph runs.
    virtual HRESULT RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    virtual HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT Reconnect(IPin* ppin) = 0;
    // Breaks this pin's side of a connection (call it on both pins); S_FALSE when the pin
    // was not connected, VFW_E_NOT_STOPPED while the graph runs.
    virtual HRESULT Disconnect(IPin* ppin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    // Connects an output pin to an input pin, directly or through filters the graph adds.
    virtual HRESULT Connect(IPin* ppinOut, IPin* ppinIn) = 0;
    virtual HRESULT Render(IPin* ppinOut) = 0;
    virtual HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                    IBaseFilter** ppFilter) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR hFile) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;

protected:
    ~IGraphBuilder() = default;
};

// Obtained from the filter graph by QueryInterface.
struct IMediaControl : IUnknown {
    // Starts the flow of samples (pausing first when stopped).
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Stops every filter; returns only after the streaming threads have left every callback,
    // so that no sample is delivered afterwards.
    virtual HRESULT Stop() = 0;
    // The graph's state, as a FILTER_STATE.
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* pfs) = 0;
    virtual HRESULT StopWhenReady() = 0;

protected:
    ~IMediaControl() = default;
};

// Events a filter reports to its graph.
#define EC_ERRORABORT 0x03  // the stream stopped on an error; param1 is the HRESULT
#define EC_DEVICE_LOST \
    0x1F  // param1 the filter's IUnknown (no reference), param2 0: the device is gone

// Obtained from the filter graph by QueryInterface: the subset of the event interface that
// reads the events filters report while the graph runs. Any thread.
struct IMediaEvent : IUnknown {
    // The oldest event not yet read, waiting up to msTimeout ms (a negative
    // timeout waits for ever); E_ABORT when none came.
    virtual HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                             LONG msTimeout) = 0;
    virtual HRESULT FreeEventParams(LONG lEventCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;

protected:
    ~IMediaEvent() = default;
};

// The event interface with window notification: the graph posts lMsg (wParam 0, lParam
// lInstanceData) to hwnd whenever it queues an event, from whichever thread reported it, so
// that the window reads the events with GetEvent on its own thread. One message is posted at
// once when events are already waiting. A NULL hwnd stops the messages; E_INVALIDARG for
// any other handle that is not a window.
struct IMediaEventEx : IMediaEvent {
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) = 0;

protected:
    ~IMediaEventEx() = default;
};

// Obtained from the filter graph by QueryInterface; filters report events through it from
// any thread, streaming threads included: it never waits for the graph.
struct IMediaEventSink : IUnknown {
    virtual HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;

protected:
    ~IMediaEventSink() = default;
};

// ---- The capture graph builder ------------------------------------------------------------

struct ICaptureGraphBuilder2 : IUnknown {
    // The graph that RenderStream builds in (one reference held).
    virtual HRESULT SetFiltergraph(IGraphBuilder* pfg) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder** ppfg) = 0;
    // Finds interface riid on a pin of pf of the given category and major type (NULL for
    // any), or on pf itself when pCategory is NULL. Needs no graph.
    virtual HRESULT FindInterface(const GUID* pCategory, const GUID* pType, IBaseFilter* pf,
                                  REFIID riid, void** ppint) = 0;
    // Connects the source's output pin of the category and major type to pfCompressor (when
    // given) and then to pfRenderer, adding what the connection needs (a preview taken from
    // a capture-only filter goes through a Smart Tee). pfRenderer NULL renders the stream
    // with a renderer of the graph's choosing. VFW_S_NOPREVIEWPIN when the preview came
    // through a Smart Tee.
    virtual HRESULT RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource,
                                 IBaseFilter* pfCompressor, IBaseFilter* pfRenderer) = 0;
    // The num-th pin (from 0) of pSource with the direction, category and major type given.
    virtual HRESULT FindPin(IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory,
                            const GUID* pType, BOOL fUnconnected, int num, IPin** ppPin) = 0;

protected:
    ~ICaptureGraphBuilder2() = default;
};

// ---- Stream configuration and devices -----------------------------------------------------

struct IAMStreamConfig : IUnknown {
    // Sets the output format: only a format the device offers (size and subtype of one of its
    // capabilities; biSizeImage is recomputed), else VFW_E_INVALIDMEDIATYPE; only while the
    // pin is stopped (VFW_E_NOT_STOPPED) and unconnected (VFW_E_ALREADY_CONNECTED).
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* pmt) = 0;
    // The current format as a task-allocated media type.
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) = 0;
    // The number of capabilities and the size of the structure each one fills
    // (sizeof(VIDEO_STREAM_CONFIG_CAPS) for video).
    virtual HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) = 0;
    // Capability iIndex: its media type (task memory) and its capability structure; S_FALSE
    // for an index past the last capability.
    virtual HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) = 0;

protected:
    ~IAMStreamConfig() = default;
};

struct ICreateDevEnum : IUnknown {
    // An enumerator of the monikers of the devices in the category; S_FALSE and no
    // enumerator when the category holds no device.
    virtual HRESULT CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker,
                                          DWORD dwFlags) = 0;

protected:
    ~ICreateDevEnum() = default;
};

// ---- The sample grabber ---------------------------------------------------------------------

struct ISampleGrabberCB : IUnknown {
    virtual HRESULT SampleCB(double SampleTime, IMediaSample* pSample) = 0;
    virtual HRESULT BufferCB(double SampleTime, BYTE* pBuffer, LONG BufferLen) = 0;

protected:
    ~ISampleGrabberCB() = default;
};

struct ISampleGrabber : IUnknown {
    // TRUE: after the first sample the grabber stops delivering until the graph is run again.
    virtual HRESULT SetOneShot(BOOL OneShot) = 0;
    // The type the grabber's input accepts: a connection must match each of major type,
    // subtype and format type that is not GUID_NULL. The type is copied.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) = 0;
    // The type of the input connection, copied into pType (its format block task memory);
    // VFW_E_NOT_CONNECTED when the input is not connected.
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) = 0;
    // Whether the grabber keeps a copy of the latest sample for GetCurrentBuffer.
    virtual HRESULT SetBufferSamples(BOOL BufferThem) = 0;
    // With pBuffer NULL, *pBufferSize gets the size needed; otherwise the latest sample is
    // copied (E_OUTOFMEMORY when *pBufferSize is too small). E_INVALIDARG when buffering is
    // off, VFW_E_NOT_CONNECTED without an input, VFW_E_WRONG_STATE before the first sample.
    virtual HRESULT GetCurrentBuffer(LONG* pBufferSize, LONG* pBuffer) = 0;
    virtual HRESULT GetCurrentSample(IMediaSample** ppSample) = 0;
    // Registers the callback (one reference held; NULL unregisters). WhichMethodToCallback:
    // 0 calls SampleCB, 1 calls BufferCB, on the streaming thread, for every sample.
    virtual HRESULT SetCallback(ISampleGrabberCB* pCallback, LONG WhichMethodToCallback) = 0;

protected:
    ~ISampleGrabber() = default;
};
