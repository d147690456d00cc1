// Full path of the settings file "Tessaro.ini" in the program folder, zero-terminated.
// Built by the application object at start-up; read by the settings load and save.
#pragma once

#include "kernel/WinTypes.h"

extern char ProgramIniPath[MAX_PATH];
