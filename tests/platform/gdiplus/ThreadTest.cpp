// Sessions, bitmaps and saves on several threads at once share the start-up count and the
// image registry safely.
#include "GdiplusSession.h"
#include "ReadBack.h"

#include "support/TempDir.h"

#include <atomic>
#include <thread>

using namespace Gdiplus;

// Four threads each run ten rounds of starting a session, saving a picture and shutting down. An
// atomic counter gathers their failures.
TEST(GdiplusThreads, ParallelSessionsSaveTheirOwnPictures) {
    TempDir dir;
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        for (int round = 0; round < 10; ++round) {
            GdiplusStartupInput input;
            ULONG_PTR token = 0;
            if (GdiplusStartup(&token, &input, nullptr) != Ok) {
                ++failures;
                // A refused start-up gives no token to shut down, so the round is skipped.
                continue;
            }
            {
                PixelBuffer pixels = makePixels(PixelFormat24bppRGB, 31, 17, Pattern::Busy);
                pixels.bytes[0] = uint8_t(id);  // blue of the top-left pixel names the thread
                BitmapOwner bitmap(makeBitmap(pixels, {}));
                CLSID png = encoderFor(u"image/png");
                // Each thread writes its own file, so the threads never overwrite one another's
                // pictures.
                std::string path = dir.file("t" + std::to_string(id) + ".png");
                if (GdipSaveImageToFile(bitmap.get(), widePath(path).c_str(), &png, nullptr) != Ok)
                    ++failures;
                Decoded d = readPng(path);
                // Reading channel 2 of the top-left pixel back as the thread id shows the file
                // holds this thread's own picture.
                if (!d.ok || d.at(0, 0, 2) != id)
                    ++failures;
            }
            // The inner block has already ended, so the bitmap owner is destroyed while this
            // thread's start-up still holds.
            GdiplusShutdown(token);
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id)
        threads.emplace_back(worker, id);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
