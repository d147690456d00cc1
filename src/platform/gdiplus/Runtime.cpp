/*
 * Keeps the process-wide GDI+ state behind one mutex: a start-up count, the next token and the set
 * of live images. Each call checks the count first. An image enters the set through registerImage,
 * which owns it from then on. It leaves through destroyImage or the last GdiplusShutdown, and both
 * delete it. findImage accepts only pointers that are in the set.
 */
#include "Runtime.h"

#include "BitmapObject.h"

#include <mutex>
#include <unordered_set>

using namespace Gdiplus;

namespace gdiplus {

namespace {

struct RuntimeState {
    std::mutex lock;
    unsigned startups = 0;                // guarded by lock
    ULONG_PTR nextToken = 1;              // guarded by lock
    std::unordered_set<GpImage*> images;  // guarded by lock; owned
};

RuntimeState& state() {
    // A function-local static is built on first use, and C++11 makes that thread-safe.
    static RuntimeState s;
    return s;
}

BitmapObject* asBitmap(GpImage* image) {
    // Only BitmapObjects are registered, and BitmapObject derives from GpBitmap, so the two
    // static_casts step down to it.
    return static_cast<BitmapObject*>(static_cast<GpBitmap*>(image));
}

// The hook hands back token 0 and does nothing else; the unhook ignores its token.
Status notifyHook(ULONG_PTR* token) {
    if (!token)
        return InvalidParameter;
    *token = 0;
    return Ok;
}

void notifyUnhook(ULONG_PTR) {}

}  // namespace

Status checkStarted() {
    RuntimeState& s = state();
    std::lock_guard guard(s.lock);
    return s.startups ? Ok : GdiplusNotInitialized;
}

Status findImage(GpImage* image, BitmapObject** out) {
    RuntimeState& s = state();
    std::lock_guard guard(s.lock);
    if (!s.startups)
        return GdiplusNotInitialized;
    if (!image || !s.images.count(image))
        return InvalidParameter;
    *out = asBitmap(image);
    return Ok;
}

Status registerImage(BitmapObject* bitmap) {
    RuntimeState& s = state();
    std::lock_guard guard(s.lock);
    // Ownership passes in on every path, so a bitmap that cannot be registered is deleted here.
    if (!s.startups) {
        delete bitmap;
        return GdiplusNotInitialized;
    }
    try {
        s.images.insert(bitmap);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return OutOfMemory;
    }
    return Ok;
}

Status destroyImage(GpImage* image) {
    RuntimeState& s = state();
    std::lock_guard guard(s.lock);
    if (!s.startups)
        return GdiplusNotInitialized;
    if (!image || !s.images.erase(image))
        return InvalidParameter;
    delete asBitmap(image);
    return Ok;
}

}  // namespace gdiplus

namespace Gdiplus::DllExports {

using gdiplus::state;

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) {
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    // Without the background thread the caller must take the notification hooks.
    if (input->SuppressBackgroundThread && !output)
        return InvalidParameter;
    if (output) {
        output->NotificationHook = gdiplus::notifyHook;
        output->NotificationUnhook = gdiplus::notifyUnhook;
    }
    auto& s = state();
    std::lock_guard guard(s.lock);
    ++s.startups;
    *token = s.nextToken++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    auto& s = state();
    std::unordered_set<GpImage*> leftovers;
    {
        std::lock_guard guard(s.lock);
        // Extra shutdowns are ignored. With two start-ups, the first shutdown takes the count to 1
        // and returns, and the second reaches 0 and frees the images.
        if (!s.startups || --s.startups)
            return;
        // The set is taken out under the lock, and its images are deleted after the lock is
        // released.
        leftovers.swap(s.images);
    }
    // Images still alive at the last shutdown are released with GDI+.
    for (GpImage* image : leftovers)
        delete gdiplus::asBitmap(image);
}

}  // namespace Gdiplus::DllExports
