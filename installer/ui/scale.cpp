#include "installer/ui/scale.h"

#include <cmath>

namespace ui {

Scale Scale::for_dpi(int dpi) { return Scale(dpi > 0 ? static_cast<double>(dpi) / BASE_DPI : 1.0); }

int Scale::operator()(int logical) const { return static_cast<int>(std::lround(logical * factor_)); }

PixelRect Scale::rect(int x, int y, int width, int height) const {
    PixelRect r;
    r.x = (*this)(x);
    r.y = (*this)(y);
    r.width = (*this)(x + width) - r.x;
    r.height = (*this)(y + height) - r.y;
    return r;
}

int sheet_percent_for(const Scale& scale) {
    // A scale within rounding of a sheet takes that sheet (120 DPI is 1.25 exactly, but a
    // factor read back from a window may carry float noise).
    const double wanted = scale.factor() * 100.0 - 1e-6;
    for (int percent : SHEET_PERCENTS)
        if (percent >= wanted) return percent;
    return SHEET_PERCENTS[sizeof SHEET_PERCENTS / sizeof SHEET_PERCENTS[0] - 1];
}

std::wstring sheet_resource(const std::wstring& resource, int percent) {
    if (percent == 100 || resource.empty()) return resource;
    const std::wstring suffix = L"_" + std::to_wstring(percent);
    const std::size_t dot = resource.rfind(L'.');
    if (dot == std::wstring::npos) return resource + suffix;
    return resource.substr(0, dot) + suffix + resource.substr(dot);
}

}  // namespace ui
