// The video-input devices listed at start-up, in enumeration order, for the camera
// selection dialog and the main dialog's title.
#pragma once

#include <vector>

#include "kernel/WinTypes.h"

#define DEVICE_NAME_SIZE 100

struct DeviceEntry {
    int index;                    // 0-based position in the enumeration, unnamed devices counted
    char name[DEVICE_NAME_SIZE];  // friendly name in the ANSI code page, at most 99 bytes + zero
};

// Written only by CImgAcqCtrl::EnumDevices, read afterwards by the user-interface thread.
extern std::vector<DeviceEntry> DeviceList;

// Converts a zero-terminated UTF-16 name into entry->name, cut to the last whole character
// that fits in 99 bytes. FALSE (entry untouched) when the name cannot be converted.
BOOL DeviceEntrySetName(DeviceEntry* entry, const WCHAR* name);
