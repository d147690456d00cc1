// The capture filter: one output pin "Capture" that offers the source's formats as RGB24
// video, configures them through IAMStreamConfig, and streams the source's frames on the
// source's own thread.
#include "CaptureFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FilterBase.h"
#include "MediaSample.h"
#include "dshow/CaptureErrors.h"
#include "dshow/CaptureDevices.h"

namespace dshow {

const IID IID_ISourceAccess = {
    0x3E1B6A52, 0x6C0D, 0x4B8E, {0x9A, 0x17, 0x4F, 0x21, 0xC3, 0x55, 0x08, 0xD4}};

HRESULT fillPages(CAUUID* pages, const CLSID& page) {
    if (!pages)
        return E_POINTER;
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = page;
    pages->cElems = 1;
    return S_OK;
}

namespace {

// The size of a video type, or false when it is no RGB24 bottom-up VIDEOINFOHEADER type.
bool rgb24Size(const AM_MEDIA_TYPE& mt, LONG& width, LONG& height) {
    const VIDEOINFOHEADER* vih = videoInfo(mt);
    if (!vih || (mt.majortype != MEDIATYPE_Video && mt.majortype != GUID_NULL) ||
        (mt.subtype != MEDIASUBTYPE_RGB24 && mt.subtype != GUID_NULL))
        return false;
    const BITMAPINFOHEADER& bih = vih->bmiHeader;
    if (bih.biBitCount != 24 || bih.biCompression != BI_RGB || bih.biWidth <= 0 ||
        bih.biHeight <= 0)
        return false;
    width = bih.biWidth;
    height = bih.biHeight;
    return true;
}

class CapturePin final : public BasePin, public IAMStreamConfig, public ISpecifyPropertyPages {
public:
    CapturePin(IBaseFilter* owner, const std::atomic<FILTER_STATE>& state, CaptureSource& source)
        : BasePin(owner, state, PINDIR_OUTPUT, u"Capture", &PIN_CATEGORY_CAPTURE),
          m_source(source) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IAMStreamConfig)
            *ppv = static_cast<IAMStreamConfig*>(this);
        else if (riid == IID_ISpecifyPropertyPages)
            *ppv = static_cast<ISpecifyPropertyPages*>(this);
        else
            return BasePin::QueryInterface(riid, ppv);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return BasePin::AddRef(); }
    ULONG Release() override { return BasePin::Release(); }

    // IAMStreamConfig
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override {
        if (!pmt)
            return E_POINTER;
        if (!stopped())
            return VFW_E_NOT_STOPPED;
        if (isConnected())
            return VFW_E_ALREADY_CONNECTED;
        const CaptureFormat* format = offeredFormat(*pmt);
        if (!format || !m_source.setFormat(*format))
            return VFW_E_INVALIDMEDIATYPE;
        return S_OK;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override {
        if (!ppmt)
            return E_POINTER;
        *ppmt = nullptr;
        if (isConnected()) {
            *ppmt = createMediaTypeCopy(connectionType());
            return *ppmt ? S_OK : E_OUTOFMEMORY;
        }
        return newFormatType(m_source.currentFormat(), ppmt);
    }
    HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) override {
        if (!piCount || !piSize)
            return E_POINTER;
        *piCount = static_cast<int>(m_source.formats().size());
        *piSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        return S_OK;
    }
    HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override {
        if (!ppmt || !pSCC)
            return E_POINTER;
        *ppmt = nullptr;
        std::vector<CaptureFormat> formats = m_source.formats();
        if (iIndex < 0)
            return E_INVALIDARG;
        if (static_cast<size_t>(iIndex) >= formats.size())
            return S_FALSE;
        const CaptureFormat& f = formats[iIndex];
        HRESULT hr = newFormatType(f, ppmt);
        if (FAILED(hr))
            return hr;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        caps.guid = FORMAT_VideoInfo;
        caps.InputSize = caps.MinCroppingSize = caps.MaxCroppingSize = {f.width, f.height};
        caps.MinOutputSize = caps.MaxOutputSize = {f.width, f.height};
        caps.CropGranularityX = caps.CropGranularityY = 1;
        caps.CropAlignX = caps.CropAlignY = 1;
        caps.OutputGranularityX = caps.OutputGranularityY = 1;
        caps.MinFrameInterval = caps.MaxFrameInterval = f.frameInterval;
        LONG bits = static_cast<LONG>(videoInfo(**ppmt)->dwBitRate);
        caps.MinBitsPerSecond = caps.MaxBitsPerSecond = bits;
        std::memcpy(pSCC, &caps, sizeof caps);
        return S_OK;
    }

    HRESULT GetPages(CAUUID* pPages) override {
        return fillPages(pPages, CLSID_StreamFormatPropertyPage);
    }

    // Streaming thread: a sample's buffer for the source to render its next frame into.
    BYTE* lendBuffer(LONG bytes) {
        m_lent = freeSample(bytes);
        return m_lent ? m_lent->data() : nullptr;
    }

    // Streaming thread: hands one frame of the source downstream. A frame rendered into the
    // lent buffer goes as it is; any other is copied into a sample first. Dropped when every
    // sample is still held downstream.
    void deliverFrame(const BYTE* bits, LONG bytes, LONGLONG timestamp) {
        FrameSample* sample = m_lent;
        m_lent = nullptr;
        if (bytes <= 0 || !bits)
            return;
        if (!sample || bits != sample->data() || bytes > sample->GetSize()) {
            if (!(sample = freeSample(bytes)))
                return;
            std::memcpy(sample->data(), bits, static_cast<size_t>(bytes));
        }
        sample->SetActualDataLength(bytes);
        // The rate is the one the source runs at, which it knows once it has started.
        if (m_frameInterval < 0)
            m_frameInterval = std::max<LONGLONG>(m_source.currentFormat().frameInterval, 0);
        REFERENCE_TIME start = timestamp, end = timestamp + m_frameInterval;
        sample->SetTime(&start, &end);
        deliver(sample);
    }

    void prepareStreaming() { m_frameInterval = -1; }

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override {
        return offeredFormat(mt) ? S_OK : S_FALSE;
    }
    void proposedTypes(MediaTypeList& types) override {
        CaptureFormat current = m_source.currentFormat();
        std::vector<CaptureFormat> formats = m_source.formats();
        auto add = [&](const CaptureFormat& f) {
            AM_MEDIA_TYPE* mt = nullptr;
            if (SUCCEEDED(newFormatType(f, &mt)))
                types.emplace_back(mt);
        };
        add(current);
        for (const CaptureFormat& f : formats)
            if (f.width != current.width || f.height != current.height ||
                f.frameInterval != current.frameInterval)
                add(f);
    }
    void onConnected() override {
        // Connecting with another of the offered formats selects it.
        const CaptureFormat* format = offeredFormat(connectionType());
        CaptureFormat current = m_source.currentFormat();
        if (format && (format->width != current.width || format->height != current.height))
            m_source.setFormat(*format);
    }

private:
    static HRESULT newFormatType(const CaptureFormat& f, AM_MEDIA_TYPE** ppmt) {
        auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (!mt)
            return E_OUTOFMEMORY;
        HRESULT hr = makeRgb24Type(f, mt);
        if (FAILED(hr)) {
            CoTaskMemFree(mt);
            return hr;
        }
        *ppmt = mt;
        return S_OK;
    }

    // The offered format a type asks for: same size; the frame interval when it names one
    // the device offers for that size. NULL when the device does not offer it.
    const CaptureFormat* offeredFormat(const AM_MEDIA_TYPE& mt) {
        LONG width, height;
        if (!rgb24Size(mt, width, height))
            return nullptr;
        LONGLONG interval = videoInfo(mt)->AvgTimePerFrame;
        m_offered = m_source.formats();
        const CaptureFormat* sameSize = nullptr;
        for (const CaptureFormat& f : m_offered) {
            if (f.width != width || f.height != height)
                continue;
            if (f.frameInterval == interval)
                return &f;
            if (!sameSize)
                sameSize = &f;
        }
        return sameSize;
    }

    // A sample of bytes that nobody downstream holds any more; a new one while there are
    // fewer than MaxSamples. Free samples of another size are dropped.
    FrameSample* freeSample(LONG bytes) {
        std::erase_if(m_samples,
                      [bytes](const auto& s) { return s->GetSize() != bytes && s->unshared(); });
        for (const com::ComPtr<FrameSample>& sample : m_samples)
            if (sample->unshared())
                return sample.get();
        if (m_samples.size() >= MaxSamples)
            return nullptr;
        FrameSample* sample = FrameSample::create(bytes);
        if (sample)
            m_samples.push_back(com::ComPtr<FrameSample>::attach(sample));
        return sample;
    }

    // One in the source's hands, one kept by the grabber, and room for a slow holder.
    static constexpr size_t MaxSamples = 4;

    CaptureSource& m_source;
    std::vector<CaptureFormat> m_offered;  // graph thread: backs offeredFormat's result
    // The streaming thread's while it runs; the graph thread's while stopped.
    std::vector<com::ComPtr<FrameSample>> m_samples;
    FrameSample* m_lent = nullptr;  // the sample whose buffer the source renders into
    // Set to -1 before streaming starts, then by the streaming thread at the first frame.
    REFERENCE_TIME m_frameInterval = -1;
};

class CaptureFilter final : public BaseFilter<ISpecifyPropertyPages, ISourceAccess> {
public:
    explicit CaptureFilter(std::shared_ptr<CaptureSource> source)
        : BaseFilter(GUID_NULL), m_source(std::move(source)), m_pin(self(), m_state, *m_source) {}

    HRESULT GetPages(CAUUID* pPages) override {
        return fillPages(pPages, CLSID_ImageQualityPropertyPage);
    }
    CaptureSource* source() override { return m_source.get(); }

protected:
    std::vector<BasePin*> pins() override { return {&m_pin}; }
    HRESULT queryExtra(REFIID riid, void** ppv) override {
        if (riid == IID_ISpecifyPropertyPages)
            return handOut<ISpecifyPropertyPages>(ppv);
        if (riid == IID_ISourceAccess)
            return handOut<ISourceAccess>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT onPause() override {
        stopStreaming();
        return S_OK;
    }
    HRESULT onRun() override {
        if (!m_pin.isConnected())
            return S_OK;  // nothing downstream to feed
        m_pin.prepareStreaming();
        CapturePin* pin = &m_pin;
        // No reference: the graph holds the filter and stops it before it goes away.
        m_events = nullptr;
        if (IFilterGraph* graph = graphLocked();
            graph && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink,
                                                     reinterpret_cast<void**>(&m_events))))
            m_events->Release();
        m_source->lendBuffers([pin](LONG bytes) { return pin->lendBuffer(bytes); });
        HRESULT hr = m_source->start(
            [pin](const BYTE* bits, LONG bytes, LONGLONG timestamp) {
                pin->deliverFrame(bits, bytes, timestamp);
            },
            [this](HRESULT reason) { reportStreamEnd(reason); });
        if (FAILED(hr)) {
            m_source->lendBuffers({});
            return hr;
        }
        m_streaming = true;
        return S_OK;
    }
    void onStop() override { stopStreaming(); }

private:
    ~CaptureFilter() override { stopStreaming(); }

    // Returns after the source's last callback has returned.
    void stopStreaming() {
        if (m_streaming) {
            m_source->stop();
            m_source->lendBuffers({});
        }
        m_streaming = false;
        m_events = nullptr;
    }

    // Streaming thread, when the source's stream ended by itself: the graph's owner sees an
    // event instead of a picture that silently stops.
    void reportStreamEnd(HRESULT reason) {
        if (!m_events)
            return;
        if (captureErrno(reason) == ENODEV)
            m_events->Notify(EC_DEVICE_LOST,
                             reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)), 0);
        else
            m_events->Notify(EC_ERRORABORT, reason, 0);
    }

    std::shared_ptr<CaptureSource> m_source;
    CapturePin m_pin;
    bool m_streaming = false;  // guarded by the state lock
    // Set before the source starts and cleared after it stops, so the streaming thread reads
    // it without a lock.
    IMediaEventSink* m_events = nullptr;
};

}  // namespace

HRESULT createCaptureFilter(std::shared_ptr<CaptureSource> source, IBaseFilter** ppFilter) {
    if (!ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    if (!source)
        return E_INVALIDARG;
    *ppFilter = new CaptureFilter(std::move(source));
    return S_OK;
}

}  // namespace dshow
