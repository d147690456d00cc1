// Window tests run in-process on a real display (Xvfb under scripts/with-display).
#include <gtest/gtest.h>

#include "support/PrivateDisplay.h"
#include "user/UserDriver.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    PrivateDisplay display;
    if (!userInitialize(argc, argv))
        return 1;
    const int result = RUN_ALL_TESTS();
    userTerminate();
    return result;
}
