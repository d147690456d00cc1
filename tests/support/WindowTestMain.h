// The main of a window test program: listing the tests needs no display; otherwise a private
// X server and the window layer are started, run (which runs the tests within whatever set-up
// the program needs) is called, and both are ended. A toolkit assertion fails the test that
// runs when it fires, and the program when it fires outside any test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "support/PrivateDisplay.h"
#include "user/Toolkit.h"

template <typename Run>
int runWindowTests(int argc, char** argv, Run run) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    PrivateDisplay display;
    static std::atomic<int> assertions{0};
    userSetToolkitAssertHook([](const char* where, const char* what) {
        ++assertions;
        ADD_FAILURE() << "toolkit assertion failed: " << where << ": " << what;
    });
    if (!userInitialize(argc, argv))
        return 1;
    int result = run();
    userTerminate();
    if (assertions > 0 && result == 0) {
        std::fprintf(stderr, "FAILED: %d toolkit assertion(s) outside the tests\n",
                     assertions.load());
        result = 1;
    }
    return result;
}
