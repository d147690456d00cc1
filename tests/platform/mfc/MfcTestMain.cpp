// The class library tests run in one process with the window manager started and an
// application object, as the library's entry point would leave them.
#include "TestSupport.h"
#include "support/WindowTestMain.h"

int main(int argc, char** argv) {
    return runWindowTests(argc, argv, [] {
        registerTestResources();
        TestApp app;
        return RUN_ALL_TESTS();
    });
}
