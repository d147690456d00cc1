/*
 * Implements FrameSample. create allocates a zeroed buffer and the sample that owns it, and the
 * IMediaSample methods read or set the buffer, its used length and the start and end times.
 */
#include "MediaSample.h"

#include <new>

namespace dshow {

FrameSample* FrameSample::create(LONG size) {
    if (size < 0)
        return nullptr;
    // The trailing () zero-fills the buffer. nothrow makes an allocation failure yield null
    // instead of throwing. A size of 0 gives an empty but valid sample.
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
    if (!data)
        return nullptr;
    // If the sample object cannot be allocated, the buffer is freed when data goes out of scope.
    return new (std::nothrow) FrameSample(std::move(data), size);
}

HRESULT FrameSample::QueryInterface(REFIID riid, void** ppv) {
    return queryOnly<IMediaSample>(riid, ppv, IID_IMediaSample);
}

HRESULT FrameSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = m_data.get();
    return S_OK;
}

HRESULT FrameSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (!start || !end)
        return E_POINTER;
    *start = m_start;
    *end = m_end;
    return S_OK;
}

HRESULT FrameSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
    if (start)
        m_start = *start;
    if (end)
        m_end = *end;
    return S_OK;
}

HRESULT FrameSample::SetActualDataLength(LONG length) {
    // The length must lie between 0 and the allocated size. For a size of 100, any value from 0 to
    // 100 is accepted.
    if (length < 0 || length > m_size)
        return E_INVALIDARG;
    m_length = length;
    return S_OK;
}

HRESULT FrameSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType)
        return E_POINTER;
    *ppMediaType = nullptr;
    return S_FALSE;  // the type is the connection's
}

}  // namespace dshow
