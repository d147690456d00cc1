#include "FrameRing.h"

#include <algorithm>
#include <cstring>
#include <new>

void FrameRing::Allocate(int width, int height, const BITMAPINFOHEADER& connected)
{
    Free();
    writeIndex = 0;
    latestIndex.store(0, std::memory_order_release);
    if (width <= 0 || height <= 0)
        return;
    // A BI_RGB header may carry 0 or a short size; the copy needs rows x stride.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
    const size_t bytes = std::max<size_t>(connected.biSizeImage, stride * height);
    for (int i = 0; i < FRAME_RING_SLOTS; ++i) {
        std::lock_guard<std::mutex> guard(slots[i].lock);
        slots[i].bits.reset(new (std::nothrow) BYTE[bytes]());
        images[i] = slots[i].bits ? DibCreate(slots[i].bits.get(), width, height, 3, 4) : nullptr;
        slots[i].bytes = slots[i].bits ? bytes : 0;
        slots[i].header = connected;
        if (!images[i]) {
            slots[i].bits.reset();
            slots[i].bytes = 0;
        }
    }
    for (int i = 0; i < FRAME_RING_SLOTS; ++i) {
        if (!images[i]) {
            Free();
            return;
        }
    }
    m_rows = height;
    m_stride = stride;
}

void FrameRing::Free()
{
    for (int i = 0; i < FRAME_RING_SLOTS; ++i) {
        std::lock_guard<std::mutex> guard(slots[i].lock);
        slots[i].bits.reset();
        slots[i].bytes = 0;
        if (images[i]) {
            DibDestroy(images[i]);
            images[i] = nullptr;
        }
    }
    m_rows = 0;
    m_stride = 0;
}

HDIB FrameRing::Store(const BYTE* frame, size_t length)
{
    const size_t needed = m_stride * static_cast<size_t>(m_rows);
    if (length < needed || (needed > 0 && frame == nullptr))
        return nullptr;
    const int next = (writeIndex + 1) % FRAME_RING_SLOTS;
    FrameSlot& slot = slots[next];
    std::unique_lock<std::mutex> hold(slot.lock, std::try_to_lock);
    if (!hold.owns_lock())
        return nullptr;
    writeIndex = next;
    if (images[next]) {
        // The frame's rows are bottom-up; the ring's images are top-down.
        BYTE* dst = slot.bits.get();
        for (int r = 0; r < m_rows; ++r)
            std::memcpy(dst + r * m_stride, frame + (m_rows - 1 - r) * m_stride, m_stride);
    }
    hold.unlock();
    latestIndex.store(next, std::memory_order_release);
    return images[next];
}

CLatestFrame::CLatestFrame(FrameRing& ring)
    : m_index(ring.latestIndex.load(std::memory_order_acquire)), m_image(nullptr)
{
    // A slot that the writer has just begun again holds a complete frame once it lets go.
    m_hold = std::unique_lock<std::mutex>(ring.slots[m_index].lock);
    m_image = ring.images[m_index];
}
