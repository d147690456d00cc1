// The program's three dialog templates.
#pragma once

#include "user/ResourceStore.h"

extern const DialogTemplate MainDialogTemplate;    // 102, the main dialog
extern const DialogTemplate DeviceSelectTemplate;  // 130, the camera selection
extern const DialogTemplate AboutTemplate;         // 100, the About box
