/*
 * Holds the process's one adjustment-settings object and its defaults, copies values in and out
 * under a lock, and lays out the three areas scaled from a 640 x 480 reference.
 */
#include "AdjustSettings.h"

#include "RovUtil/RovUtil.h"

CAdjustSettings AdjustSettings;

ADJUST_VALUES DefaultAdjustValues() {
    ADJUST_VALUES v;
    v.Area = {220, 140, 200, 200};
    v.AreaColor = 65280;
    v.AdjustMode = ADJUST_MODE_DFS;
    v.AreaDisp = 1;
    v.WhiteArea = {70, 340, 100, 100};
    v.WhiteAreaColor = 14474460;
    v.BlackArea = {470, 340, 100, 100};
    v.BlackAreaColor = 1973790;
    v.Normalize = 5000;
    return v;
}

CAdjustSettings::CAdjustSettings() : m_values(DefaultAdjustValues()) {}

ADJUST_VALUES CAdjustSettings::Get() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_values;
}

void CAdjustSettings::Set(const ADJUST_VALUES& values) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_values = values;
}

void SetDefaultAreas(int width, int height) {
    // Divide by the reference size first, then scale: width * 200 / 640 rounds differently
    // for some sizes (184 x 138 gives 57, not 58).
    const double sx = width / 640.0;
    const double sy = height / 480.0;
    const int cw = RovUtilRound(sx * 200.0);
    const int ch = RovUtilRound(sy * 200.0);
    const int rw = RovUtilRound(sx * 100.0);
    const int rh = RovUtilRound(sy * 100.0);
    // Centred by halving with shifts: 320 x 240 gives sx = sy = 0.5, cw = ch = 100 and area (110,
    // 70, 100, 100); white then starts at (35, 170), 50 x 50.
    const AREA area = {(width >> 1) - (cw >> 1), (height >> 1) - (ch >> 1), cw, ch};
    const AREA white = {RovUtilRound(sx * 70.0), RovUtilRound(sy * 340.0), rw, rh};
    const AREA black = {RovUtilRound(sx * 470.0), RovUtilRound(sy * 340.0), rw, rh};
    // One Update, so a Get on the streaming thread sees all three areas old or all three new,
    // never a mix.
    AdjustSettings.Update([&](ADJUST_VALUES& v) {
        v.Area = area;
        v.WhiteArea = white;
        v.BlackArea = black;
    });
}
