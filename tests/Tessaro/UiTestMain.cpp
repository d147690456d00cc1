// Starts the window layer for the dialog tests; listing the tests needs no display.
#include <gtest/gtest.h>

#include "TessaroApp.h"
#include "resource.h"
#include "support/PrivateDisplay.h"
#include "user/UserDriver.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    PrivateDisplay display;
    if (!userInitialize(argc, argv))
        return 1;
    TessaroRegisterResources();
    int result;
    {
        CTessaroApp app;
        result = RUN_ALL_TESTS();
    }
    userTerminate();
    return result;
}
