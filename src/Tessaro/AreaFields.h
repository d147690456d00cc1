// The table of the main dialog's twelve area fields (TESSARO_AREA_FIELDS), which its data
// exchange, spin ranges, set-up and change handlers walk.
#pragma once

#include <iterator>

#include "AdjustSettings.h"
#include "TessaroDlg.h"
#include "resource.h"

struct AreaField {
    int id;      // the edit
    int spinId;  // its up-down control
    int CTessaroDlg::*member;
    CSpinButtonCtrl CTessaroDlg::*spin;
    AREA ADJUST_VALUES::*area;
    int AREA::*value;
    AreaBound bound;
    AreaAxis axis;
};

#define TESSARO_AREA_FIELD(stem, edit, spin, area, value, bound, axis) \
    {edit,                                                             \
     spin,                                                             \
     &CTessaroDlg::m_n##stem,                                          \
     &CTessaroDlg::m_spin##stem,                                       \
     &ADJUST_VALUES::area,                                             \
     &AREA::value,                                                     \
     AreaBound::bound,                                                 \
     AreaAxis::axis},
inline constexpr AreaField kAreaFields[] = {TESSARO_AREA_FIELDS(TESSARO_AREA_FIELD)};
#undef TESSARO_AREA_FIELD

// The groups of four fields (processing, white, black area), each exchanged as its four edits
// and then its four spins.
inline constexpr int kAreaFieldsPerGroup = 4;
static_assert(std::size(kAreaFields) == 12 && std::size(kAreaFields) % kAreaFieldsPerGroup == 0);

// The lowest and highest value of the field for a picture of width x height.
inline int areaFieldMinimum(const AreaField& f) {
    return f.bound == AreaBound::Size ? 1 : 0;
}
inline int areaFieldMaximum(const AreaField& f, int width, int height) {
    const int size = f.axis == AreaAxis::X ? width : height;
    return f.bound == AreaBound::Size ? size : size - 1;
}
