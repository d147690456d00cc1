// The modal loop (see user/ModalLoop.h): a nested toolkit event loop.
#include "user/ModalLoop.h"

#include <wx/evtloop.h>

struct ModalLoop::Impl {
    wxGUIEventLoop loop;
};

ModalLoop::ModalLoop() : m_impl(std::make_unique<Impl>()) {}

ModalLoop::~ModalLoop() = default;

void ModalLoop::run() {
    m_impl->loop.Run();
}

void ModalLoop::end() {
    m_impl->loop.ScheduleExit(0);
}

bool ModalLoop::innermost() const {
    return wxEventLoopBase::GetActive() == &m_impl->loop;
}
