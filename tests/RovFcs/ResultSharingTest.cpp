// The last result is written on the computing thread and read on another at any moment:
// every read gives a whole value, the initial one or one that was computed.
#include <atomic>
#include <thread>

#include "FcsTestImage.h"

using fcstest::TestImage;

namespace {

TEST(FcsResultSharing, ReaderSeesOnlyWholeComputedValues) {
    TestImage image(64, 16, 24);
    std::mt19937 rng(1);
    image.fillRandom(rng);
    CFcsCore core;
    ASSERT_EQ(core.SetImage(image.handle()), ROV_OK);
    const RECT area = {0, 0, 63, 16};
    core.SetDfsSearchArea(&area);

    // Two normalize values give two known results.
    double results[2];
    for (int i = 0; i < 2; ++i) {
        core.SetDfsNormalizeValue(i ? 7 : 3000);
        ASSERT_EQ(core.CalcDfs(&results[i]), ROV_OK);
    }

    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread reader([&] {
        while (!done.load()) {
            double value;
            core.GetResult(&value);
            if (value != results[0] && value != results[1])
                unexpected.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        core.SetDfsNormalizeValue(i % 2 ? 7 : 3000);
        double value;
        core.CalcDfs(&value);
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
