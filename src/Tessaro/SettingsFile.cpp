// The settings file "Tessaro.ini": three sections, twelve keys, each read with its own
// default and written back in the same order.
#include "CImgAcqCtrl.h"
#include "ProgramIniPath.h"
#include "RovUtil/RovUtil.h"
#include "kernel/WinKernel.h"

namespace {

// An area travels through the INI accessor's four-integer record in field order, so the
// line holds x y width height, not right and bottom.
RECT AreaToRecord(const AREA& a) {
    return RECT{a.x, a.y, a.width, a.height};
}
AREA RecordToArea(const RECT& r) {
    // The inverse of AreaToRecord, so an area written and read back is unchanged: x 10, y 20,
    // width 100, height 50 travels as RECT{10, 20, 100, 50}.
    return AREA{r.left, r.top, r.right, r.bottom};
}

void ReadArea(const char* key, AREA* area, const AREA& def) {
    // The default goes through the same record so that a missing key yields def itself.
    const RECT fallback = AreaToRecord(def);
    RECT record;
    RovUtilIniGetRect(key, &record, &fallback);
    *area = RecordToArea(record);
}

void ReadColor(const char* key, COLORREF* color, COLORREF def) {
    int value;
    // The colour travels as an int and is cast back; the write side uses the same cast, so the
    // bits survive the round trip.
    RovUtilIniGetInt(key, &value, static_cast<int>(def));
    *color = static_cast<COLORREF>(value);
}

BOOL WriteArea(const char* key, const AREA& area) {
    const RECT record = AreaToRecord(area);
    return RovUtilIniWriteRect(key, &record);
}

// Keeps the error of the first write that failed.
void NoteWrite(BOOL written, DWORD* error) {
    // Only the first failure's code is kept. When the failed write left no last error,
    // ERROR_ACCESS_DENIED is recorded, so a failure never reads as ERROR_SUCCESS.
    if (!written && *error == ERROR_SUCCESS)
        *error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_ACCESS_DENIED;
}

}  // namespace

int CImgAcqCtrl::LoadSettings() {
    const ADJUST_VALUES def = DefaultAdjustValues();
    ADJUST_VALUES v;
    // No settings path fits: the built-in values are in force.
    if (ProgramIniPath[0] == '\0') {
        // These are the same defaults the keys below fall back to.
        m_nDeviceNo = 1;
        m_nXsize = 640;
        m_nYsize = 480;
        AdjustSettings.Set(def);
        return 1;
    }
    // The accessor keeps the current file and section between calls, so the file is set first and
    // each section is selected before its keys.
    RovUtilIniSetFile(ProgramIniPath);
    RovUtilIniSetSection("SYSTEM");
    RovUtilIniGetInt("DeviceNo", &m_nDeviceNo, 1);
    RovUtilIniGetInt("Xsize", &m_nXsize, 640);
    RovUtilIniGetInt("Ysize", &m_nYsize, 480);
    ReadArea("Area", &v.Area, def.Area);
    ReadColor("AreaColor", &v.AreaColor, def.AreaColor);
    RovUtilIniGetInt("AdjustMode", &v.AdjustMode, def.AdjustMode);
    RovUtilIniGetInt("AreaDisp", &v.AreaDisp, def.AreaDisp);
    RovUtilIniSetSection("MTF");
    ReadArea("WhiteArea", &v.WhiteArea, def.WhiteArea);
    ReadColor("WhiteAreaColor", &v.WhiteAreaColor, def.WhiteAreaColor);
    ReadArea("BlackArea", &v.BlackArea, def.BlackArea);
    ReadColor("BlackAreaColor", &v.BlackAreaColor, def.BlackAreaColor);
    RovUtilIniSetSection("DFS");
    RovUtilIniGetInt("Normalize", &v.Normalize, def.Normalize);
    // All adjust values are applied together in one Set after every key has been read.
    AdjustSettings.Set(v);
    return 1;
}

int CImgAcqCtrl::SaveSettings() {
    // One Get, so every written value comes from the same snapshot.
    const ADJUST_VALUES v = AdjustSettings.Get();
    // The error is reset before the empty-path return, so a skipped save reports success.
    m_dwSaveError = ERROR_SUCCESS;
    if (ProgramIniPath[0] == '\0')
        return 1;
    DWORD* error = &m_dwSaveError;
    RovUtilIniSetFile(ProgramIniPath);
    RovUtilIniSetSection("SYSTEM");
    // Every key is written even after a failure; NoteWrite keeps the error of the earliest one.
    NoteWrite(RovUtilIniWriteInt("DeviceNo", m_nDeviceNo), error);
    NoteWrite(RovUtilIniWriteInt("Xsize", m_nXsize), error);
    NoteWrite(RovUtilIniWriteInt("Ysize", m_nYsize), error);
    NoteWrite(WriteArea("Area", v.Area), error);
    NoteWrite(RovUtilIniWriteInt("AreaColor", static_cast<int>(v.AreaColor)), error);
    NoteWrite(RovUtilIniWriteInt("AdjustMode", v.AdjustMode), error);
    NoteWrite(RovUtilIniWriteInt("AreaDisp", v.AreaDisp), error);
    RovUtilIniSetSection("MTF");
    NoteWrite(WriteArea("WhiteArea", v.WhiteArea), error);
    NoteWrite(RovUtilIniWriteInt("WhiteAreaColor", static_cast<int>(v.WhiteAreaColor)), error);
    NoteWrite(WriteArea("BlackArea", v.BlackArea), error);
    NoteWrite(RovUtilIniWriteInt("BlackAreaColor", static_cast<int>(v.BlackAreaColor)), error);
    RovUtilIniSetSection("DFS");
    NoteWrite(RovUtilIniWriteInt("Normalize", v.Normalize), error);
    // Returns 1 whatever happened; the caller reads m_dwSaveError.
    return 1;
}
