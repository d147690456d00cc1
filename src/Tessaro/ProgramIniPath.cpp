/*
 * Storage for the settings file path that the header declares.
 */
#include "ProgramIniPath.h"

char ProgramIniPath[MAX_PATH];
