// The one modal loop of the user-interface thread, for the window layer's modal dialogs and
// the class library's CWinApp::Run.
#pragma once

#include <memory>

// Runs the toolkit's events, posted tasks and repaints until it is ended; loops nest, the
// innermost running one handles the events. User-interface thread.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Returns once end() was called for this loop and it was the innermost one.
    void run();
    // Asks run() to return; called from a handler the loop (or a loop inside it) runs.
    void end();
    // TRUE while this loop runs and no loop inside it does.
    bool innermost() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
