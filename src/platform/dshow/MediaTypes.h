// Media type helpers of the media framework layer: copies in task memory, matching, and the
// RGB24 video types of capture formats.
#pragma once

#include <memory>

#include "dshow/CaptureSource.h"
#include "dshow/DShow.h"

namespace dshow {

// Deep copy of src into dst (format block in task memory, pUnk referenced). E_OUTOFMEMORY
// leaves dst without a format block.
HRESULT copyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE& src);
// Frees the format block and releases pUnk; the structure itself stays.
void freeMediaTypeContents(AM_MEDIA_TYPE& mt);
// A task-allocated deep copy (NULL when out of memory).
AM_MEDIA_TYPE* createMediaTypeCopy(const AM_MEDIA_TYPE& src);
// Frees a task-allocated media type and its contents; NULL is ignored.
void deleteMediaTypeInternal(AM_MEDIA_TYPE* mt);

struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* mt) const { deleteMediaTypeInternal(mt); }
};
// A task-allocated media type owned by one holder.
using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// Whether mt fits pattern: each of the pattern's major type, subtype and format type that
// is not GUID_NULL must be equal.
bool matchesPartialType(const AM_MEDIA_TYPE& pattern, const AM_MEDIA_TYPE& mt);

// The VIDEOINFOHEADER of mt, or NULL when mt has none.
const VIDEOINFOHEADER* videoInfo(const AM_MEDIA_TYPE& mt);

// Bytes per row of a 24-bit bottom-up frame: padded to 4 bytes.
constexpr LONG rgb24Stride(LONG width) {
    return (width * 3 + 3) & ~3;
}

// The RGB24 bottom-up video type of a capture format (caller frees with freeMediaTypeContents).
HRESULT makeRgb24Type(const CaptureFormat& format, AM_MEDIA_TYPE* mt);

// An owning media type value.
class MediaType {
public:
    MediaType() = default;
    MediaType(const MediaType&) = delete;
    MediaType& operator=(const MediaType&) = delete;
    ~MediaType() { freeMediaTypeContents(m_mt); }

    AM_MEDIA_TYPE* get() { return &m_mt; }
    const AM_MEDIA_TYPE& operator*() const { return m_mt; }
    const AM_MEDIA_TYPE* operator->() const { return &m_mt; }
    bool empty() const { return m_mt.majortype == GUID_NULL && m_mt.cbFormat == 0; }
    HRESULT assign(const AM_MEDIA_TYPE& src) {
        reset();
        return copyMediaType(&m_mt, src);
    }
    void reset() {
        freeMediaTypeContents(m_mt);
        m_mt = AM_MEDIA_TYPE{};
    }

private:
    AM_MEDIA_TYPE m_mt{};
};

}  // namespace dshow
