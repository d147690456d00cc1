// A sample that owns its frame buffer. The capture pin keeps a few and lends their buffers to
// its source to render into, so that a frame travels downstream without a copy; a filter may
// keep a sample after Receive by holding a reference.
#pragma once

#include <memory>

#include "com/ComObject.h"
#include "dshow/DShow.h"

namespace dshow {

class FrameSample final : public com::ComObject<IMediaSample> {
public:
    // A sample of size zeroed bytes, or null when they cannot be allocated.
    static FrameSample* create(LONG size);

    BYTE* data() const { return m_data.get(); }
    // No reference but its creator's: the buffer may be written again.
    bool unshared() const { return soleReference(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT GetPointer(BYTE** ppBuffer) override;
    LONG GetSize() override { return m_size; }
    HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    HRESULT IsSyncPoint() override { return S_OK; }
    HRESULT SetSyncPoint(BOOL) override { return S_OK; }
    HRESULT IsPreroll() override { return S_FALSE; }
    HRESULT SetPreroll(BOOL) override { return S_OK; }
    LONG GetActualDataLength() override { return m_length; }
    HRESULT SetActualDataLength(LONG length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT IsDiscontinuity() override { return S_FALSE; }
    HRESULT SetDiscontinuity(BOOL) override { return S_OK; }
    HRESULT GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    HRESULT SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

private:
    static constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = (HRESULT)0x80040251L;

    FrameSample(std::unique_ptr<BYTE[]> data, LONG size)
        : m_data(std::move(data)), m_size(size), m_length(size) {}

    const std::unique_ptr<BYTE[]> m_data;
    const LONG m_size;
    LONG m_length;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_end = 0;
};

}  // namespace dshow
