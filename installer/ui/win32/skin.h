#pragma once
// What the window and its controls draw with: the page's pictures and text styles at the
// window's current scale. Owned by the window; its controls keep a reference.

#include <windows.h>

#include <map>
#include <string>

#include "installer/ui/page_description.h"
#include "installer/ui/scale.h"
#include "installer/ui/win32/image.h"

namespace ui {

// The outline that marks the focused control once the keyboard is in use: the white the
// page's links turn under the mouse, which stands out on the dark page and on its blue
// main button alike.
constexpr int FOCUS_MARK_RGB = 0xFFFFFF;

class Skin {
public:
    Skin(HMODULE module, PageDescription& page) : page_(page), pictures_(module) {}
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    const Scale& scale() const { return scale_; }
    // Pictures and fonts asked for after this come at the new scale.
    void set_scale(const Scale& scale);
    // A picture of the page at the current scale; throws as load_picture does.
    ImageRef picture(const std::wstring& name) { return pictures_.resolve(page_.images, name); }
    ImageRef background() { return picture(page_.background); }
    // A text style of the page; a missing name is added empty.
    const FontDescription& style(const std::wstring& name) { return page_.fonts[name]; }
    // The style's font at the current scale (null when GDI+ has none to give).
    Gdiplus::GpFont* font(const std::wstring& style);
    PixelRect rect(const ControlDescription& d) const { return scale_.rect(d.x, d.y, d.width, d.height); }
    // Draws the focus outline inside a control of width x height device pixels.
    void draw_focus_mark(Gdiplus::GpGraphics* g, int width, int height) const;

    // Focus marks show once the keyboard has moved the focus, as Windows hides them
    // until then.
    bool focus_marks_shown() const { return focus_marks_; }
    void show_focus_marks() { focus_marks_ = true; }

private:
    PageDescription& page_;
    PictureCache pictures_;
    Scale scale_;
    std::map<std::wstring, Font> fonts_;
    bool focus_marks_ = false;
};

}  // namespace ui
