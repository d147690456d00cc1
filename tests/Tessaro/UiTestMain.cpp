// Starts the window layer and an application object for the dialog tests.
#include "TessaroApp.h"
#include "resource.h"
#include "support/WindowTestMain.h"

int main(int argc, char** argv) {
    return runWindowTests(argc, argv, [] {
        TessaroRegisterResources();
        CTessaroApp app;
        return RUN_ALL_TESTS();
    });
}
