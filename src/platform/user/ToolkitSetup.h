// What the toolkit's start (Toolkit.cpp) sets up, and the freeing of destroyed windows that
// its task queue and the message calls share.
#pragma once

#include <functional>

namespace user {

// Frees window objects destroyed while a message was being handled, once no handler runs.
void collectDestroyed();
// Depth of message handlers running now (0 outside any handler).
int& sendDepth();
// The program's name for the layer's messages on standard error.
const char* applicationName();
// Installs the compact style sheet that keeps native controls within their rectangles.
void applyCompactStyle();
// Gives the toolkit's message dialogs the platform's stop, warning, information and question icons.
void installMessageBoxIcons();

}  // namespace user
