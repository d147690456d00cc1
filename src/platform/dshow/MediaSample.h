// A sample over a frame buffer that someone else owns for the length of a delivery.
#pragma once

#include "com/ComObject.h"
#include "dshow/DShow.h"

namespace tessaro::dshow {

class FrameSample final : public com::ComObject<IMediaSample> {
public:
    FrameSample(BYTE* data, LONG size, REFERENCE_TIME start, REFERENCE_TIME end)
        : m_data(data), m_size(size), m_length(size), m_start(start), m_end(end) {}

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

    BYTE* m_data;
    LONG m_size;
    LONG m_length;
    REFERENCE_TIME m_start;
    REFERENCE_TIME m_end;
};

}  // namespace tessaro::dshow
