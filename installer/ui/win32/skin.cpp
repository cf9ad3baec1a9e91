/*
 * Keeps the skin's scale-bound caches in step: a scale change retargets the picture cache and
 * drops the fonts, which font() then rebuilds on demand for each style at the current scale.
 */
#include "installer/ui/win32/skin.h"

#include <algorithm>

namespace ui {

void Skin::set_scale(const Scale& scale) {
    if (scale.factor() == scale_.factor()) return;
    scale_ = scale;
    pictures_.set_scale(scale);
    fonts_.clear();
}

Gdiplus::GpFont* Skin::font(const std::wstring& name) {
    Font& cached = fonts_[name];
    if (!cached) {
        const FontDescription& d = style(name);
        cached = make_font(d.face, scale_.font_pixels(d.size));
    }
    return cached.get();
}

void Skin::draw_focus_mark(Gdiplus::GpGraphics* g, int width, int height) const {
    draw_frame(g, 0, 0, width, height, std::max(1, scale_(1)), FOCUS_MARK_RGB);
}

}  // namespace ui
