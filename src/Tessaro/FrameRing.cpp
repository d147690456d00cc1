#include "FrameRing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>

#include "kernel/CpuFeatures.h"
#endif

namespace {

// Copies rows of stride bytes from the bottom-up src into the top-down dst. The slots are
// written with streaming stores, which bypass the cache: a frame then neither reads a slot's
// old contents in first nor pushes the frames still to be read (the source's next ones) out
// of the cache. The C library's copy of one row keeps to the cache.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void copyRowsFlippedAvx2(BYTE* dst, const BYTE* src, int rows,
                                                         size_t stride) {
    for (int r = 0; r < rows; ++r) {
        BYTE* out = dst + static_cast<size_t>(r) * stride;
        const BYTE* in = src + static_cast<size_t>(rows - 1 - r) * stride;
        // Whole 64-byte lines are streamed; the partial lines at either end are not.
        size_t x = std::min(stride, (64 - (reinterpret_cast<uintptr_t>(out) & 63)) & 63);
        std::memcpy(out, in, x);
        for (; x + 64 <= stride; x += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x + 32));
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x), a);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + x + 32), b);
        }
        std::memcpy(out + x, in + x, stride - x);
    }
    // Streaming stores are weakly ordered: they complete before the slot is let go and
    // published.
    _mm_sfence();
}
#endif

void copyRowsFlipped(BYTE* dst, const BYTE* src, int rows, size_t stride) {
#if defined(__x86_64__)
    if (cpuHas(CpuFeature::Avx2)) {
        copyRowsFlippedAvx2(dst, src, rows, stride);
        return;
    }
#endif
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * stride,
                    src + static_cast<size_t>(rows - 1 - r) * stride, stride);
}

}  // namespace

void FrameRing::Allocate(int width, int height, const BITMAPINFOHEADER& connected) {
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

void FrameRing::Free() {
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

HDIB FrameRing::Store(const BYTE* frame, size_t length) {
    const size_t needed = m_stride * static_cast<size_t>(m_rows);
    if (length < needed || (needed > 0 && frame == nullptr))
        return nullptr;
    const int next = (writeIndex + 1) % FRAME_RING_SLOTS;
    FrameSlot& slot = slots[next];
    std::unique_lock<std::mutex> hold(slot.lock, std::try_to_lock);
    if (!hold.owns_lock())
        return nullptr;
    writeIndex = next;
    if (images[next])
        copyRowsFlipped(slot.bits.get(), frame, m_rows,
                        m_stride);  // the frame is bottom-up, the ring top-down
    hold.unlock();
    latestIndex.store(next, std::memory_order_release);
    return images[next];
}

CLatestFrame::CLatestFrame(FrameRing& ring)
    : m_index(ring.latestIndex.load(std::memory_order_acquire)), m_image(nullptr) {
    // A slot that the writer has just begun again holds a complete frame once it lets go.
    m_hold = std::unique_lock<std::mutex>(ring.slots[m_index].lock);
    m_image = ring.images[m_index];
}
