// The class library tests run in one process with the window manager started and an
// application object, as the library's entry point would leave them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/PrivateDisplay.h"
#include "user/UserDriver.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    PrivateDisplay display;
    if (!userInitialize(argc, argv))
        return 1;
    registerTestResources();
    int result;
    {
        TestApp app;
        result = RUN_ALL_TESTS();
    }
    userTerminate();
    return result;
}
