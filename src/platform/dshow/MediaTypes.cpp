/*
 * Manages AM_MEDIA_TYPE values in COM task memory. Deep copies take their own format block and
 * pUnk reference, and the free functions undo both. makeRgb24Type builds a video type for a
 * capture format, while matchesPartialType and videoInfo only read types they do not own.
 */
#include "MediaTypes.h"

#include <cstring>

namespace dshow {

HRESULT copyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE& src) {
    *dst = src;
    // These fields are cleared first, so an empty source or a failed allocation never leaves dst
    // sharing src's block.
    dst->pbFormat = nullptr;
    dst->cbFormat = 0;
    // A block is copied only when both its size and its pointer are set. Otherwise dst ends up
    // with no block.
    if (src.cbFormat && src.pbFormat) {
        dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src.cbFormat));
        if (!dst->pbFormat) {
            // pUnk is cleared without an AddRef, so freeing dst later does not release a reference
            // it never took.
            dst->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst->pbFormat, src.pbFormat, src.cbFormat);
        dst->cbFormat = src.cbFormat;
    }
    if (dst->pUnk)
        dst->pUnk->AddRef();
    return S_OK;
}

void freeMediaTypeContents(AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat)
        CoTaskMemFree(mt.pbFormat);
    mt.pbFormat = nullptr;
    mt.cbFormat = 0;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE* createMediaTypeCopy(const AM_MEDIA_TYPE& src) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!mt)
        return nullptr;
    // After a failed copy there is nothing inside mt to free, so only the structure itself is
    // released.
    if (FAILED(copyMediaType(mt, src))) {
        CoTaskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void deleteMediaTypeInternal(AM_MEDIA_TYPE* mt) {
    if (!mt)
        return;
    freeMediaTypeContents(*mt);
    CoTaskMemFree(mt);
}

bool matchesPartialType(const AM_MEDIA_TYPE& pattern, const AM_MEDIA_TYPE& mt) {
    auto fits = [](const GUID& want, const GUID& have) {
        return want == GUID_NULL || want == have;
    };
    return fits(pattern.majortype, mt.majortype) && fits(pattern.subtype, mt.subtype) &&
           fits(pattern.formattype, mt.formattype);
}

const VIDEOINFOHEADER* videoInfo(const AM_MEDIA_TYPE& mt) {
    // The size check ensures the whole header can be read from the block.
    if (mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

HRESULT makeRgb24Type(const CaptureFormat& format, AM_MEDIA_TYPE* mt) {
    *mt = AM_MEDIA_TYPE{};
    auto* vih = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!vih)
        return E_OUTOFMEMORY;
    *vih = VIDEOINFOHEADER{};
    // The stride is padded to 4 bytes. Width 641 gives 1923 bytes per row, padded to 1924, and
    // height 480 then gives 923520 bytes.
    DWORD imageBytes =
        static_cast<DWORD>(rgb24Stride(format.width)) * static_cast<DWORD>(format.height);
    vih->AvgTimePerFrame = format.frameInterval;
    if (format.frameInterval > 0)
        vih->dwBitRate = static_cast<DWORD>(imageBytes * 8ull * 10000000ull /
                                            static_cast<ULONGLONG>(format.frameInterval));
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = format.width;
    bih.biHeight = format.height;  // positive: bottom-up rows
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = BI_RGB;
    bih.biSizeImage = imageBytes;

    mt->majortype = MEDIATYPE_Video;
    mt->subtype = MEDIASUBTYPE_RGB24;
    mt->bFixedSizeSamples = TRUE;
    mt->bTemporalCompression = FALSE;
    mt->lSampleSize = imageBytes;
    mt->formattype = FORMAT_VideoInfo;
    mt->cbFormat = sizeof(VIDEOINFOHEADER);
    mt->pbFormat = reinterpret_cast<BYTE*>(vih);
    return S_OK;
}

}  // namespace dshow
