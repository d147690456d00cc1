// The ring of four frame images. The streaming thread writes the slot after the published
// one and then publishes it; painting and saving read only the published slot. Each slot's
// lock is held by the writer while it copies and by a reader while it uses the image, so a
// reader never sees a half-written frame and the writer never waits: a slot still held by a
// reader (three frame periods late) makes the writer drop that frame.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

#include "RovUtil/RovUtil.h"

#define FRAME_RING_SLOTS 4

struct FrameSlot {
    std::unique_ptr<BYTE[]> bits;  // at least rows x stride bytes; the image does not own it
    size_t bytes = 0;
    BITMAPINFOHEADER header{};  // the connected format's header
    std::mutex lock;
};

class FrameRing {
public:
    FrameRing() = default;
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // Replaces the slots with four zeroed width x height 24-bit top-down images; each buffer
    // holds the larger of the connected image size and rows x stride. On any failure the ring
    // is left without images. Both indices become 0. Only while no frame can arrive.
    void Allocate(int width, int height, const BITMAPINFOHEADER& connected);
    // Frees every buffer and destroys every image; the indices stay. Only while no frame can
    // arrive.
    void Free();

    // Copies a bottom-up frame of length bytes upside down into the slot after the published
    // one and publishes it. Returns the published image, or NULL when the ring has no images
    // (the indices still advance) or the frame was dropped (too short, or its slot still
    // held by a reader; the indices stay). Streaming thread.
    HDIB Store(const BYTE* frame, size_t length);

    HDIB images[FRAME_RING_SLOTS] = {};
    int writeIndex = 0;               // the streaming thread's, or set-up's while stopped
    std::atomic<int> latestIndex{0};  // stored with release once the slot is complete
    FrameSlot slots[FRAME_RING_SLOTS];

private:
    int m_rows = 0;       // of every image; 0 without images
    size_t m_stride = 0;  // bytes per row, a multiple of 4
};

// The published image, held for the lifetime of this object (one paint or one save); the
// writer skips a held slot instead of waiting. Never keep one across SetupBuffers or
// FreeBuffers, and use the image only while it lives.
class CLatestFrame {
public:
    explicit CLatestFrame(FrameRing& ring);
    CLatestFrame(const CLatestFrame&) = delete;
    CLatestFrame& operator=(const CLatestFrame&) = delete;

    HDIB Image() const { return m_image; }  // NULL when the ring has no images
    int Index() const { return m_index; }

private:
    std::unique_lock<std::mutex> m_hold;
    int m_index;
    HDIB m_image;
};
