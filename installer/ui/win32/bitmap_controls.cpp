/*
 * Turns subclassed system "BUTTON" windows into owner-drawn controls whose press, hover, focus and
 * check state live in the state_ bits and are painted from the skin. create_button makes the
 * window, attaches the subclass, forces the owner-draw type and adds a tooltip window. handle
 * relays mouse messages to that tooltip, paints on WM_PAINT and WM_PRINTCLIENT, and turns mouse
 * capture into the PRESSED bit and then into a BN_CLICKED WM_COMMAND to the parent. paint_dc draws
 * the page background slice first, then the subclass's paint, then the focus mark. Each create
 * factory looks up its pictures or styles in the skin before the window exists.
 */
#include "installer/ui/win32/bitmap_controls.h"

#include <commctrl.h>
#include <oleacc.h>

namespace ui {

PushButtonBase::~PushButtonBase() {
    // tooltip_ is nulled on WM_DESTROY, so this only acts when the object dies while its window
    // still lives; IsWindow skips a handle that is already gone.
    if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
}

bool PushButtonBase::create_button(HWND parent, const ControlDescription& d, const wchar_t* text, DWORD style) {
    const PixelRect r = skin_.rect(d);
    HWND button = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | style, r.x, r.y, r.width, r.height, parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!button) return false;
    // When attaching fails, the new window is destroyed so that no unmanaged child is left on the
    // parent.
    if (!attach(button)) {
        DestroyWindow(button);
        return false;
    }
    // paint_dc reads x_ and y_ to pick the part of the page background that lies under the
    // control.
    x_ = r.x;
    y_ = r.y;
    width_ = r.width;
    height_ = r.height;
    // The system never draws these buttons itself: the type bits become owner-draw.
    LONG_PTR window_style = GetWindowLongPtrW(button, GWL_STYLE);
    // Any type bits the caller passed are replaced, for example BitmapCheck's BS_AUTOCHECKBOX, so
    // the check state is kept only in state_.
    SetWindowLongPtrW(button, GWL_STYLE, (window_style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
    // The tooltip is owned by the button. If it cannot be made, tooltip_ stays null, relaying is
    // skipped and the control still counts as created.
    tooltip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, button, nullptr, GetModuleHandleW(nullptr), nullptr);
    return true;
}

// The stored rectangle is updated along with the window, so the background slice follows the move.
void PushButtonBase::place(const PixelRect& r) {
    x_ = r.x;
    y_ = r.y;
    width_ = r.width;
    height_ = r.height;
    SetWindowPos(hwnd(), nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
    // FALSE is enough because WM_ERASEBKGND is swallowed and paint_dc covers the whole client
    // area.
    InvalidateRect(hwnd(), nullptr, FALSE);
}

void PushButtonBase::set_checked(bool checked) {
    // changed is taken before state_ changes. Setting the same value twice still repaints, but it
    // sends no second accessibility notification.
    const bool changed = checked != is_checked();
    if (checked) state_ |= CHECKED; else state_ &= ~CHECKED;
    repaint();
    if (changed) notify_state_change(hwnd());
}

void PushButtonBase::press() {
    if (extended_ & AUTOCHECK) {
        // A toggle from the keyboard or a screen reader matches the one made on mouse release.
        state_ ^= CHECKED;
        repaint();
        notify_state_change(hwnd());
    }
    // The control ID in wParam is 0, so the parent has to tell controls apart by the handle in
    // lParam.
    SendMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd()));
}

// This repaints only on a real change, so the stream of WM_MOUSEMOVE messages does not redraw the
// control every time.
void PushButtonBase::set_state(unsigned bit, bool on) {
    unsigned before = state_;
    if (on) state_ |= bit; else state_ &= ~bit;
    if (state_ != before) repaint();
}

void PushButtonBase::draw_picture(Gdiplus::GpGraphics* g, const std::wstring& name) const {
    // The picture's own offset in its sheet is the source, and the control's origin (0, 0) is the
    // destination.
    const ImageRef picture = skin_.picture(name);
    draw(g, picture, 0, 0, picture.x, picture.y, width_, height_);
}

void PushButtonBase::paint_dc(HDC dc) {
    Graphics g = graphics_on(dc);
    // Without GDI+ there is no graphics object, and the control stays unpainted.
    if (!g) return;
    const ImageRef background = skin_.background();
    // The source is the control's page position plus the background's sheet offset. A control at
    // (40, 300) over a background at (0, 0) copies sheet pixels from (40, 300), so it looks
    // transparent over the page.
    draw(g.get(), background, 0, 0, x_ + background.x, y_ + background.y, width_, height_);
    paint(g.get());
    // The focus mark is drawn last so that it lies over the picture.
    if ((state_ & FOCUS) && skin_.focus_marks_shown()) skin_.draw_focus_mark(g.get(), width_, height_);
}

void PushButtonBase::track_leave() {
    // The TME_LEAVE request asks for one WM_MOUSELEAVE; the tracking has to be requested again for
    // each later leave.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd(), 0};
    TrackMouseEvent(&track);
}

void PushButtonBase::press_with_mouse() {
    SetCapture(hwnd());
    // SetCapture can fail, so PRESSED is set only when the capture is actually held.
    if (GetCapture() == hwnd()) set_state(PRESSED, true);
}

LRESULT PushButtonBase::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    // The tooltip only sees mouse messages that are relayed to it, so each one in the mouse range
    // is forwarded before it is handled.
    if (tooltip_ && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        MSG relayed = {hwnd(), message, wparam, lparam, 0, {0, 0}};
        SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    switch (message) {
    case WM_ERASEBKGND:
        // Returning nonzero tells the system the background is erased, which avoids a flash
        // between the erase and the full repaint.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        paint_dc(dc);
        EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        paint_dc(reinterpret_cast<HDC>(wparam));
        return 0;
    case WM_UPDATEUISTATE:
        return 0;  // the window decides when focus marks show
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd()) {
            // The coordinates are cast to short because, under capture, the cursor can be left of
            // or above the client area and the values are negative.
            POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            ClientToScreen(hwnd(), &p);
            RECT r;
            GetWindowRect(hwnd(), &r);
            // While the button is held, PRESSED follows whether the cursor is inside the window,
            // so dragging out shows the control unpressed and cancels the click.
            set_state(PRESSED, PtInRect(&r, p) != 0);
        } else if (extended_ & HOVER) {
            // Each move re-arms the leave tracking, which may have ended since the last one.
            set_state(MOUSE_OVER, true);
            track_leave();
        }
        return 0;
    case WM_MOUSELEAVE:
        set_state(MOUSE_OVER, false);
        return 0;
    case WM_LBUTTONDOWN:
        if (extended_ & HOVER) {
            // HOVER controls take only the capture, so a click does not move the keyboard focus to
            // them.
            SetCapture(hwnd());
        } else {
            pass_on(message, wparam, lparam);  // captures the mouse and takes the focus
        }
        if (GetCapture() == hwnd()) set_state(PRESSED, true);
        return 0;
    case WM_LBUTTONDBLCLK:
        // The second click of a double click presses the control again instead of being lost.
        press_with_mouse();
        return 0;
    case WM_LBUTTONUP: {
        // The click is decided before the toggle and the release: it needs the capture and a
        // cursor that is still inside the control.
        bool click = GetCapture() == hwnd() && pressed();
        // The toggle itself does not repaint. The ReleaseCapture below leads to WM_CAPTURECHANGED,
        // which clears PRESSED and repaints.
        if ((extended_ & AUTOCHECK) && pressed()) {
            state_ ^= CHECKED;
            notify_state_change(hwnd());
        }
        if (click) {
            HWND self = hwnd();
            SendMessageW(GetParent(self), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(self));
            if (!IsWindow(self)) return 0;  // the click may have closed the page
        }
        // The capture may already be gone if the parent took it while handling the click.
        if (GetCapture() == hwnd()) ReleaseCapture();
        // Holding the capture may have ended the leave tracking; the cursor can leave
        // next without another move inside.
        if (state_ & MOUSE_OVER) track_leave();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // When the capture is lost for any reason, the pressed look is dropped, so a later release
        // is not a click.
        if (pressed()) set_state(PRESSED, false);
        return pass_on(message, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        set_state(FOCUS, message == WM_SETFOCUS);
        return pass_on(message, wparam, lparam);
    case WM_ENABLE: {
        // The message is passed on first so that IsWindowEnabled already gives the new state when
        // paint picks the disabled picture.
        LRESULT r = pass_on(message, wparam, lparam);
        repaint();
        return r;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // The window's keyboard handling presses the control (Space, Enter); the system
        // button must not press it a second time.
        if (wparam == VK_SPACE || wparam == VK_RETURN) return 0;
        return pass_on(message, wparam, lparam);
    case BM_CLICK:
        // A screen reader's default action, posted from its call.
        if (IsWindowVisible(hwnd()) && IsWindowEnabled(hwnd())) press();
        return 0;
    case BM_GETCHECK:
        // This answers from state_, because the owner-draw system button no longer keeps a check
        // state.
        return is_checked() ? BST_CHECKED : BST_UNCHECKED;
    case WM_GETOBJECT:
        // A zero answer means the object was not supplied here, and the system button answers
        // instead.
        if (LRESULT answer = answer_get_object(hwnd(), wparam, lparam, facts_)) return answer;
        return pass_on(message, wparam, lparam);
    case WM_DESTROY:
        if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
        // Nulling tooltip_ keeps the destructor from destroying the tooltip a second time.
        tooltip_ = nullptr;
        return pass_on(message, wparam, lparam);
    default:
        return pass_on(message, wparam, lparam);
    }
}

std::unique_ptr<BitmapButton> BitmapButton::create(HWND parent, Skin& skin, const ControlDescription& d) {
    // style[0] and style[1] are the normal and hover pictures, and both need a bitmap. The
    // disabled picture may lack one.
    if (!skin.picture(d.style[0]).bitmap || !skin.picture(d.style[1]).bitmap) return nullptr;
    skin.picture(d.style[2]);  // a broken disabled picture fails the page now, not at paint
    std::unique_ptr<BitmapButton> b(
        new BitmapButton(HOVER, skin, AccessibleFacts{ROLE_SYSTEM_PUSHBUTTON, d.accessible_name}));
    b->normal_ = d.style[0];
    b->hover_ = d.style[1];
    b->disabled_ = d.style[2];
    // No WS_VISIBLE is given, so the button stays hidden until the page shows it.
    if (!b->create_button(parent, d, L"", WS_TABSTOP)) return nullptr;
    return b;
}

void BitmapButton::paint(Gdiplus::GpGraphics* g) {
    const std::wstring* picture = &normal_;
    // A disabled button is checked before hover, so it never shows the hover picture. With no
    // disabled bitmap, it shows the normal one.
    if (!IsWindowEnabled(hwnd())) {
        if (skin_.picture(disabled_).bitmap) picture = &disabled_;
    } else if (hover()) {
        // hover() is false while pressed, so a held button shows its normal picture.
        picture = &hover_;
    }
    draw_picture(g, *picture);
}

std::unique_ptr<BitmapCheck> BitmapCheck::create(HWND parent, Skin& skin, const ControlDescription& d) {
    // A check box needs both the unchecked and the checked picture, or it is not made.
    if (!skin.picture(d.style[0]).bitmap || !skin.picture(d.style[1]).bitmap) return nullptr;
    std::unique_ptr<BitmapCheck> c(
        new BitmapCheck(CHECK | AUTOCHECK, skin, AccessibleFacts{ROLE_SYSTEM_CHECKBUTTON, d.accessible_name}));
    c->unchecked_ = d.style[0];
    c->checked_ = d.style[1];
    if (!c->create_button(parent, d, L"", BS_AUTOCHECKBOX | WS_TABSTOP)) return nullptr;
    return c;
}

void BitmapCheck::paint(Gdiplus::GpGraphics* g) { draw_picture(g, is_checked() ? checked_ : unchecked_); }

std::unique_ptr<LinkButton> LinkButton::create(HWND parent, Skin& skin, const ControlDescription& d) {
    // A link needs no pictures, so only a failed window creation makes it null.
    std::unique_ptr<LinkButton> l(new LinkButton(HOVER, skin, AccessibleFacts{ROLE_SYSTEM_LINK, d.accessible_name}));
    l->normal_style_ = d.style[0];
    l->hover_style_ = d.style[1];
    // Looking the styles up now adds the missing ones, as the page description says.
    skin.style(d.style[0]);
    skin.style(d.style[1]);
    // The description's text becomes the window text, which paint reads back each time.
    if (!l->create_button(parent, d, d.text.c_str(), WS_TABSTOP)) return nullptr;
    return l;
}

void LinkButton::paint(Gdiplus::GpGraphics* g) {
    wchar_t text[256] = {};
    // Text longer than 255 characters is cut to 255 here, the same cap that draw_text applies.
    GetWindowTextW(hwnd(), text, 256);
    const std::wstring& style = hover() ? hover_style_ : normal_style_;
    draw_text(g, text, skin_.font(style), skin_.style(style).color);
}

}  // namespace ui
