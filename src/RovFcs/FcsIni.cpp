// The parameter file: four areas and the DFS divisor in section "FOCUS_PARAMETER".
#include <cstring>

#include "FcsCore.h"
#include "IniFile.h"

namespace {

const char kIniName[] = "/RovFcs.ini";
const char kSection[] = "FOCUS_PARAMETER";

struct AreaKey {
    const char* key;
    RECT CFcsCore::*area;
};

// Read and written in this order.
const AreaKey kAreaKeys[] = {
    {"MTF_Area_Black", &CFcsCore::blackArea},
    {"MTF_Area_White", &CFcsCore::whiteArea},
    {"MTF_Area_Search", &CFcsCore::searchArea},
    {"DFS_Area_Search", &CFcsCore::dfsArea},
};
const char kNormalizeKey[] = "DFS_NormalizeValue";

}  // namespace

void CFcsCore::ReadIni()
{
    // A current directory whose path cannot be had, or leaves no room for the file name,
    // leaves the path empty: the defaults apply and nothing is written at the end, rather
    // than a file under a cut-off name.
    iniPath[0] = '\0';
    const DWORD length = GetFullPathNameA(".", sizeof iniPath, iniPath, nullptr);
    if (length == 0 || length + sizeof kIniName > sizeof iniPath)
        iniPath[0] = '\0';
    else
        std::memcpy(iniPath + length, kIniName, sizeof kIniName);

    CIniFile ini;
    ini.SetFile(iniPath);
    ini.SetSection(kSection);
    const RECT defaultArea = {0, 0, 100, 100};
    for (const AreaKey& entry : kAreaKeys)
        ini.GetRect(entry.key, &(this->*entry.area), &defaultArea);
    ini.GetInt(kNormalizeKey, &normalizeValue, 3000);
}

void CFcsCore::WriteIni()
{
    if (iniPath[0] == '\0')
        return;
    CIniFile ini;
    ini.SetFile(iniPath);
    ini.SetSection(kSection);
    for (const AreaKey& entry : kAreaKeys)
        ini.WriteRect(entry.key, &(this->*entry.area));
    ini.WriteInt(kNormalizeKey, normalizeValue);
}
