// GDI of the stand-in platform: device contexts over 32-bit framebuffers.
#pragma once

#include "kernel/WinTypes.h"
