#pragma once

#include "com/Com.h"

namespace com {
// Whether the calling thread has initialised COM and not yet uninitialised it.
bool threadHasCom();
}  // namespace com
