#pragma once
// Owner-drawn push buttons over subclassed "BUTTON" windows: each paints the slice of
// the page background under it, then its picture or text, at the window's scale.

#include <memory>
#include <string>

#include "installer/ui/page_description.h"
#include "installer/ui/win32/accessible.h"
#include "installer/ui/win32/skin.h"
#include "installer/ui/win32/window_base.h"

namespace ui {

// Press, hover, capture, focus and check behaviour shared by the three kinds.
class PushButtonBase : public Subclassed {
public:
    enum : unsigned { HOVER = 0x01, CHECK = 0x40, AUTOCHECK = 0x80 };
    enum : unsigned { MOUSE_OVER = 1, FOCUS = 2, PRESSED = 4, CHECKED = 8 };

    ~PushButtonBase() override;
    bool is_checked() const { return (state_ & CHECKED) != 0; }
    void set_checked(bool checked);
    // A press from the keyboard or a screen reader: a check box toggles, then the page
    // hears the same notification as from a click.
    void press();
    // Moves the control to its rectangle at the skin's scale and repaints it.
    void place(const PixelRect& rect);

protected:
    PushButtonBase(unsigned extended_style, Skin& skin, AccessibleFacts facts)
        : skin_(skin), extended_(extended_style), facts_(std::move(facts)) {}
    // Creates the "BUTTON" window hidden at the control's rectangle and attaches to it.
    bool create_button(HWND parent, const ControlDescription& d, const wchar_t* text, DWORD style);
    bool hover() const { return (state_ & (MOUSE_OVER | PRESSED)) == MOUSE_OVER; }
    bool pressed() const { return (state_ & PRESSED) != 0; }
    // Draws width_ x height_ of the picture from its own offset.
    void draw_picture(Gdiplus::GpGraphics* g, const std::wstring& picture) const;
    virtual void paint(Gdiplus::GpGraphics* g) = 0;

    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) override;

    Skin& skin_;
    int width_ = 0;
    int height_ = 0;

private:
    void set_state(unsigned bit, bool on);
    void repaint() { InvalidateRect(hwnd(), nullptr, TRUE); UpdateWindow(hwnd()); }
    void paint_dc(HDC dc);
    void press_with_mouse();
    void track_leave();

    unsigned extended_;
    unsigned state_ = 0;
    HWND tooltip_ = nullptr;
    AccessibleFacts facts_;
    int x_ = 0;
    int y_ = 0;
};

class BitmapButton : public PushButtonBase {
public:
    // Null when the normal or hover picture has no bitmap or no window could be made.
    static std::unique_ptr<BitmapButton> create(HWND parent, Skin& skin, const ControlDescription& d);

private:
    using PushButtonBase::PushButtonBase;
    void paint(Gdiplus::GpGraphics* g) override;
    std::wstring normal_, hover_, disabled_;
};

class BitmapCheck : public PushButtonBase {
public:
    static std::unique_ptr<BitmapCheck> create(HWND parent, Skin& skin, const ControlDescription& d);

private:
    using PushButtonBase::PushButtonBase;
    void paint(Gdiplus::GpGraphics* g) override;
    std::wstring unchecked_, checked_;
};

class LinkButton : public PushButtonBase {
public:
    static std::unique_ptr<LinkButton> create(HWND parent, Skin& skin, const ControlDescription& d);

private:
    using PushButtonBase::PushButtonBase;
    void paint(Gdiplus::GpGraphics* g) override;
    std::wstring normal_style_, hover_style_;
};

}  // namespace ui
