/*
 * Builds and drives the skinned installer window. create() makes the layered popup, sizes it for
 * its monitor's DPI, centres it and makes one child per control description, filing each in
 * by_name_ and by_handle_ and, by kind, in pushbuttons_, checks_ or progress_. Labels and progress
 * bars are owner-drawn from the background picture in WM_DRAWITEM, while WM_PAINT draws the
 * background and the edit fields' focus marks. run() gives keyboard messages to handle_key before
 * dispatch and runs posted tasks when the queue drains, so post() may be called from other
 * threads. by_handle_ points into page_.controls, so that vector must not change after create().
 */
#include "installer/ui/win32/main_window.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <stdexcept>

#include "installer/base/win32/scoped.h"
#include "installer/ui/win32/dpi.h"
#include "installer/ui/win32/message_loop.h"

namespace ui {
namespace {

// Edit fields' text and background colours, set in WM_CTLCOLOREDIT; the brush returned there is
// made from EDIT_BACK in the constructor, so the field's empty area matches its text background.
const COLORREF EDIT_TEXT = RGB(171, 169, 173);
const COLORREF EDIT_BACK = RGB(58, 54, 68);

// What screen readers hear of each kind of control, beyond its window text.
long role_of(const std::wstring& type) {
    // Built once on first use; any type not listed here gets role 0.
    static const std::map<std::wstring, long> roles = {
        {L"label", ROLE_SYSTEM_STATICTEXT},
        {L"progress", ROLE_SYSTEM_PROGRESSBAR},
        {L"edit", ROLE_SYSTEM_TEXT},
    };
    auto found = roles.find(type);
    return found == roles.end() ? 0 : found->second;
}

// GetKeyState is negative when the key's high-order bit is set, that is, when the key was down as
// of the message being handled.
bool key_down(int key) { return GetKeyState(key) < 0; }

}  // namespace

LRESULT PlainControl::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_GETOBJECT:
        // A zero answer means answer_get_object did not answer, so the message falls through to
        // the system's handling.
        if (LRESULT answer = answer_get_object(hwnd(), wparam, lparam, facts_)) return answer;
        break;
    case PBM_GETPOS:
        // fraction is kept in [0, 1] by set_progress and is reported in thousandths, rounded:
        // 0.4567 gives 456.7 + 0.5, which truncates to 457.
        if (facts_.role == ROLE_SYSTEM_PROGRESSBAR) return static_cast<LRESULT>(fraction * 1000 + 0.5);
        break;
    default:
        break;
    }
    return pass_on(message, wparam, lparam);
}

// skin_ keeps a reference to page_, which is declared before it and so is already built; create()
// assigns page_ in place, so that reference stays valid.
MainWindow::MainWindow(TaskbarProgress::Factory make_taskbar)
    : skin_(GetModuleHandleW(nullptr), page_), edit_brush_(CreateSolidBrush(EDIT_BACK)), taskbar_(std::move(make_taskbar)) {}

MainWindow::~MainWindow() {
    // A window left by a failed create goes before the controls that serve it.
    if (hwnd()) DestroyWindow(hwnd());
}

void MainWindow::create(const PageDescription& page, Callback* callback) {
    page_ = page;
    callback_ = callback;
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAIN_ICON");
    if (!create_window(WS_EX_LAYERED, page_.title.c_str(), WS_POPUP, 0, 0, page_.width, page_.height, icon))
        throw std::runtime_error("UI: failed to create a window");
    // Done right after creation, so the shell's TaskbarButtonCreated message can reach the window
    // once its button exists.
    TaskbarProgress::allow_button_created_message(hwnd());
    // The window exists before its size is known: its DPI is the monitor's it is on.
    skin_.set_scale(Scale::for_dpi(window_dpi(hwnd())));
    // Page units become device pixels only now that the scale is known; the window was created at
    // the unscaled size.
    const PixelRect size = skin_.scale().rect(0, 0, page_.width, page_.height);
    SetWindowPos(hwnd(), nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centring comes after the resize, so it uses the scaled size.
    centre();
    // A WS_EX_LAYERED window stays invisible until its layered attributes are set; 1.0 gives alpha
    // 255, fully opaque.
    set_opacity(1.0);
    // Must come before the controls are made, because create_control looks up each edit field's
    // font in fonts_.
    make_edit_fonts();
    skin_.background();  // a missing or broken background fails the page here
    // A throw here leaves the controls made so far owned by buttons_ and plain_; the destructor
    // then destroys the window before they go.
    for (const ControlDescription& d : page_.controls) {
        HWND control = create_control(d);
        if (!control) throw std::runtime_error("UI: failed to create a window");
        // A repeated name makes by_name_ point at the later control, while by_handle_ keeps an
        // entry for both.
        by_name_[d.name] = control;
        by_handle_[control] = &d;
    }
}

void MainWindow::make_edit_fonts() {
    fonts_.clear();
    for (const auto& style : page_.fonts) {
        LOGFONTW lf = {};
        // The style's size is scaled for the current DPI; the fonts are rebuilt by apply_dpi
        // whenever the scale changes.
        lf.lfHeight = skin_.scale()(style.second.size);
        lf.lfWeight = style.second.weight;
        // Copies at most LF_FACESIZE - 1 characters and always ends with a null, so a longer face
        // name is cut short.
        lstrcpynW(lf.lfFaceName, style.second.face.c_str(), LF_FACESIZE);
        fonts_[style.first].reset(CreateFontIndirectW(&lf));
    }
}

void MainWindow::centre() {
    RECT window;
    GetWindowRect(hwnd(), &window);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &info);
    const RECT& work = info.rcWork;
    int width = window.right - window.left, height = window.bottom - window.top;
    // Example: a work area of 0..1920 by 0..1040 and an 800 x 600 window give left 960 - 400 = 560
    // and top 520 - 300 = 220.
    int left = (work.left + work.right) / 2 - width / 2;
    int top = (work.top + work.bottom) / 2 - height / 2;
    // A window larger than the work area is pulled back, then clamped to the left and top edges: a
    // width of 2000 gives -40, then -80, then 0, so the top-left part stays visible.
    if (left + width > work.right) left = work.right - width;
    if (top + height > work.bottom) top = work.bottom - height;
    left = std::max(left, static_cast<int>(work.left));
    top = std::max(top, static_cast<int>(work.top));
    SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns null when a control cannot be made and throws for an unknown type; create() turns a null
// into a throw.
HWND MainWindow::create_control(const ControlDescription& d) {
    HWND parent = hwnd();
    std::unique_ptr<PushButtonBase> button;
    if (d.type == L"button") {
        button = BitmapButton::create(parent, skin_, d);
    } else if (d.type == L"link") {
        button = LinkButton::create(parent, skin_, d);
    } else if (d.type == L"check") {
        auto check = BitmapCheck::create(parent, skin_, d);
        // A check box is also a push button, so it is listed in checks_ here and in pushbuttons_
        // below.
        if (check) checks_[d.name] = check.get();
        button = std::move(check);
    } else if (d.type == L"label" || d.type == L"progress" || d.type == L"edit") {
        const bool edit = d.type == L"edit";
        const PixelRect r = skin_.rect(d);
        // Labels and progress bars are owner-drawn STATIC windows, painted in draw_item; a
        // progress bar gets no text. Only edit fields are tab stops and scroll sideways as the
        // user types.
        HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, edit ? L"EDIT" : L"STATIC",
                                 d.type == L"progress" ? L"" : d.text.c_str(),
                                 WS_CHILD | (edit ? ES_AUTOHSCROLL | WS_TABSTOP : SS_OWNERDRAW), r.x, r.y, r.width,
                                 r.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!w) return nullptr;
        auto plain = std::make_unique<PlainControl>(AccessibleFacts{role_of(d.type), d.accessible_name});
        // Subclassing is what lets the control answer WM_GETOBJECT and PBM_GETPOS; without it the
        // window is destroyed so that nothing unowned is left behind.
        if (!plain->attach(w)) {
            DestroyWindow(w);
            return nullptr;
        }
        if (d.type == L"progress") {
            // Resolved now, so a missing fill picture throws during create rather than at the
            // first paint.
            skin_.picture(d.style[1]);  // a broken fill picture fails the page now
            progress_[d.name] = plain.get();
        }
        if (edit) {
            auto font = fonts_.find(d.style[0]);
            // FALSE skips a redraw, since the field is not yet shown; a style with no font leaves
            // the field's own font.
            if (font != fonts_.end()) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font->second.get()), FALSE);
        }
        plain_.push_back(std::move(plain));
        return w;
    } else {
        throw std::runtime_error("unknown control type");
    }
    if (!button) return nullptr;
    HWND w = button->hwnd();
    pushbuttons_[w] = button.get();
    buttons_.push_back(std::move(button));
    return w;
}

void MainWindow::apply_dpi(int dpi, const RECT* suggested) {
    const Scale scale = Scale::for_dpi(dpi);
    // Same factor, same layout: nothing is rebuilt, and the suggested rectangle is ignored too.
    if (scale.factor() == skin_.scale().factor()) return;
    skin_.set_scale(scale);
    make_edit_fonts();
    const PixelRect size = scale.rect(0, 0, page_.width, page_.height);
    // The suggested rectangle gives only the position; the size is always recomputed from the page
    // at the new scale.
    if (suggested) {
        SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, size.width, size.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(hwnd(), nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (const auto& entry : by_handle_) {
        const ControlDescription& d = *entry.second;
        const PixelRect r = skin_.rect(d);
        auto pushbutton = pushbuttons_.find(entry.first);
        if (pushbutton != pushbuttons_.end()) {
            // Bitmap buttons, links and check boxes position themselves; the other controls are
            // moved here.
            pushbutton->second->place(r);
            continue;
        }
        SetWindowPos(entry.first, nullptr, r.x, r.y, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (d.type == L"edit") {
            auto font = fonts_.find(d.style[0]);
            if (font != fonts_.end())
                SendMessageW(entry.first, WM_SETFONT, reinterpret_cast<WPARAM>(font->second.get()), TRUE);
        }
    }
    // Repaints the whole window, so the background and the focus marks come back at the new scale.
    InvalidateRect(hwnd(), nullptr, TRUE);
}

void MainWindow::run() {
    ShowWindow(hwnd(), SW_SHOW);
    // Paints at once, before the loop first waits for a message.
    UpdateWindow(hwnd());
    MessageLoop loop;
    // Tasks from post() run here, on the UI thread, whenever the queue drains.
    loop.add_idle_handler([this] { run_tasks(); });
    loop.set_key_filter([this](const MSG& message) { return handle_key(message); });
    loop.run();
}

void MainWindow::run_tasks() {
    std::list<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(task_mutex_);
        // The tasks are taken out under the lock and run without it, so a task may call post()
        // without deadlock; anything posted meanwhile waits for the next idle pass.
        taken.swap(tasks_);
    }
    for (auto& task : taken) task();
}

void MainWindow::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(task_mutex_);
        tasks_.push_back(std::move(task));
    }
    // WM_NULL wakes GetMessage; once dispatched it re-arms the idle handlers, so run_tasks follows
    // as soon as the queue is empty.
    PostMessageW(hwnd(), WM_NULL, 0, 0);
}

void MainWindow::close() {
    // Marks the close as the program's own, so WM_CLOSE skips the callback's can_close check.
    closing_ = true;
    PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

// CloseWindow minimizes the window rather than destroying it.
void MainWindow::minimize() { CloseWindow(hwnd()); }

HWND MainWindow::control(const std::wstring& name) const {
    auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
}

void MainWindow::set_visible(const std::wstring& name, bool visible) {
    ShowWindow(control(name), visible ? SW_SHOW : SW_HIDE);
}

// The tag is not used: every named control is shown.
void MainWindow::show_all(const std::wstring&) {
    for (const auto& entry : by_name_) ShowWindow(entry.second, SW_SHOW);
}

void MainWindow::set_text(const std::wstring& name, const std::wstring& text) {
    SetWindowTextW(control(name), text.c_str());
}

std::wstring MainWindow::get_text(const std::wstring& name) {
    HWND w = control(name);
    if (!w) return std::wstring();
    // Holds at most 1022 characters plus the null; longer text comes back cut short.
    wchar_t buffer[1023] = {};
    int length = GetWindowTextW(w, buffer, 1023);
    return std::wstring(buffer, length > 0 ? length : 0);
}

void MainWindow::set_checked(const std::wstring& name, bool checked) {
    auto found = checks_.find(name);
    if (found != checks_.end()) found->second->set_checked(checked);
}

bool MainWindow::is_checked(const std::wstring& name) {
    auto found = checks_.find(name);
    // An unknown name reads as unchecked.
    return found != checks_.end() && found->second->is_checked();
}

void MainWindow::set_opacity(double fraction) {
    BYTE alpha = 100;
    // Mapping: above 0.9999 gives 255; from 0.5 up gives 155 x fraction + 100, so 0.8 gives 224;
    // 0.5 and below, including negatives, give 100, the least opacity.
    if (fraction > 0.9999)
        alpha = 255;
    else if (fraction > 0.5)
        alpha = static_cast<BYTE>(static_cast<int>(fraction * 155 + 100));
    SetLayeredWindowAttributes(hwnd(), 0, alpha, LWA_ALPHA);
}

void MainWindow::set_progress(const std::wstring& name, double fraction) {
    auto found = progress_.find(name);
    if (found == progress_.end()) return;
    PlainControl& bar = *found->second;
    // Clamped, so both the drawn width and PBM_GETPOS stay within the bar: 1.3 becomes 1.0.
    bar.fraction = std::min(1.0, std::max(0.0, fraction));
    InvalidateRect(bar.hwnd(), nullptr, FALSE);
    // UpdateWindow paints the bar now, so progress shows even while the UI thread is busy.
    UpdateWindow(bar.hwnd());
    notify_value_change(bar.hwnd());
    // The taskbar button mirrors the clamped value.
    taskbar_.show(bar.fraction);
}

bool MainWindow::browse_folder(const std::wstring& title, std::wstring& path) {
    BROWSEINFOW info = {};
    info.hwndOwner = hwnd();
    info.lpszTitle = title.c_str();
    // 0x143: file-system folders only, nothing below the domain, the resizable dialog
    // with its usage hint.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE | BIF_UAHINT;
    const base::CoTaskMemory<PIDLIST_ABSOLUTE> item(SHBrowseForFolderW(&info));
    // False only when the dialog was cancelled; true means a folder was picked.
    if (!item) return false;
    wchar_t chosen[MAX_PATH] = {};
    // A chosen item without a file-system path leaves path as it was.
    if (SHGetPathFromIDListW(item.get(), chosen)) path = chosen;
    return true;
}

int MainWindow::message_box(const std::wstring& text, int type) {
    // An error shown turns the taskbar button red while it is open.
    const bool error = (static_cast<UINT>(type) & MB_ICONMASK) == MB_ICONERROR;
    if (error) taskbar_.show_error(true);
    const int answer = MessageBoxW(hwnd(), text.c_str(), page_.title.c_str(), static_cast<UINT>(type));
    // Restored after the box closes, since MessageBoxW returns only then.
    if (error) taskbar_.show_error(false);
    return answer;
}

std::wstring MainWindow::load_string(int id) {
    wchar_t buffer[1023] = {};
    // At most 1022 characters; a missing string gives an empty result.
    int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id), buffer, 1023);
    return std::wstring(buffer, length > 0 ? length : 0);
}

RECT MainWindow::edit_mark_rect(HWND edit) const {
    RECT r;
    GetWindowRect(edit, &r);
    // Two points make up a RECT, so this maps the field's screen rectangle into the main window's
    // client coordinates.
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    // One page pixel scaled, never under one device pixel; the mark sits just outside the field,
    // on the main window.
    const int pen = std::max(1, skin_.scale()(1));
    InflateRect(&r, pen, pen);
    return r;
}

void MainWindow::paint_background() {
    RECT r;
    // Read before BeginPaint, which validates the region; nothing to update means nothing is
    // painted.
    if (!GetUpdateRect(hwnd(), &r, FALSE)) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    Graphics g = graphics_on(dc);
    const ImageRef background = skin_.background();
    // The background picture's offset inside its sheet is added to the source, so window pixel (x,
    // y) comes from sheet pixel (x + background.x, y + background.y).
    draw(g.get(), background, r.left, r.top, r.left + background.x, r.top + background.y, r.right - r.left,
         r.bottom - r.top);
    HWND focus = GetFocus();
    auto focused = by_handle_.find(focus);
    // Edit fields paint themselves, so their focus mark is drawn here on the parent, around them.
    if (g && skin_.focus_marks_shown() && focused != by_handle_.end() && focused->second->type == L"edit") {
        const RECT mark = edit_mark_rect(focus);
        draw_frame(g.get(), mark.left, mark.top, mark.right - mark.left, mark.bottom - mark.top,
                   std::max(1, skin_.scale()(1)), FOCUS_MARK_RGB);
    }
    // The graphics object is released before EndPaint gives the device context back.
    g.reset();
    EndPaint(hwnd(), &ps);
}

void MainWindow::draw_item(const DRAWITEMSTRUCT& item) {
    auto found = by_handle_.find(item.hwndItem);
    if (found == by_handle_.end()) return;
    const ControlDescription& d = *found->second;
    // Only labels and progress bars are owner-drawn by this window.
    if (d.type != L"label" && d.type != L"progress") return;
    Graphics g = graphics_on(item.hDC);
    if (!g) return;
    const PixelRect r = skin_.rect(d);
    const ImageRef background = skin_.background();
    // The background under the control is copied first, so labels and bars look drawn straight on
    // the page.
    draw(g.get(), background, 0, 0, r.x + background.x, r.y + background.y, r.width, r.height);
    if (d.type == L"label") {
        wchar_t text[256] = {};
        // Text beyond 255 characters is not drawn.
        GetWindowTextW(item.hwndItem, text, 256);
        const std::wstring& style = d.style[0];
        draw_text(g.get(), text, skin_.font(style), skin_.style(style).color);
    } else {
        const ImageRef fill = skin_.picture(d.style[1]);
        // Truncated: a 300-pixel bar at 0.5 fills 150 pixels; below one pixel nothing is drawn.
        int filled = static_cast<int>(r.width * progress_[d.name]->fraction);
        if (filled != 0) draw(g.get(), fill, 0, 0, fill.x, fill.y, filled, r.height);
    }
}

bool MainWindow::press(HWND control) {
    auto found = pushbuttons_.find(control);
    // Hidden, disabled or unknown controls cannot be pressed, so the keyboard reaches only what
    // the mouse could.
    if (!control || found == pushbuttons_.end() || !IsWindowVisible(control) || !IsWindowEnabled(control)) return false;
    found->second->press();
    return true;
}

void MainWindow::move_focus(int step) {
    std::vector<HWND> stops;
    for (const std::wstring& name : page_.tab_order) {
        HWND w = control(name);
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) stops.push_back(w);
    }
    if (stops.empty()) return;
    // Stops are the tab_order controls that are visible and enabled, in that order.
    const auto at = std::find(stops.begin(), stops.end(), GetFocus());
    const int count = static_cast<int>(stops.size());
    int next = step > 0 ? 0 : count - 1;
    // Wraps both ways: with three stops, step 1 from index 2 gives (2 + 1 + 3) % 3 = 0, and step
    // -1 from 0 gives 2. If the focus is on no stop, Tab goes to the first and Shift+Tab to the
    // last.
    if (at != stops.end()) next = (static_cast<int>(at - stops.begin()) + step + count) % count;
    const bool first_use = !skin_.focus_marks_shown();
    skin_.show_focus_marks();
    // The first keyboard move repaints the control that held the focus, so it can draw its newly
    // shown mark.
    if (first_use && GetFocus()) InvalidateRect(GetFocus(), nullptr, FALSE);
    SetFocus(stops[next]);
    // Tabbing into a field selects its text, so typing replaces it.
    auto d = by_handle_.find(stops[next]);
    if (d != by_handle_.end() && d->second->type == L"edit") SendMessageW(stops[next], EM_SETSEL, 0, -1);
}

bool MainWindow::handle_key(const MSG& message) {
    // Returns true when the message is swallowed, false when the loop should translate and
    // dispatch it.
    if (message.hwnd != hwnd() && !IsChild(hwnd(), message.hwnd)) return false;  // a dialog's keys are its own
    const WPARAM key = message.wParam;
    if (key != VK_TAB && key != VK_ESCAPE && key != VK_RETURN && key != VK_SPACE) return false;
    if (message.message != WM_KEYDOWN) {
        // The key's release and character belong to the press already made.
        if (message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP || message.message == WM_SYSCHAR)
            return false;
        // Releases and characters of Tab, Esc and Enter are dropped; those of Space are too on a
        // button, but in an edit field they pass, so the space is typed.
        return key != VK_SPACE || pushbuttons_.count(GetFocus()) != 0;
    }
    // Alt and Ctrl combinations go to the system and the controls unchanged.
    if (key_down(VK_MENU) || key_down(VK_CONTROL)) return false;
    // Bit 30 is set for an auto-repeated press, when the key was already down.
    const bool repeated = (message.lParam & (1L << 30)) != 0;
    HWND focus = GetFocus();
    switch (key) {
    case VK_TAB:
        // Tab is always taken, even when there are no stops.
        move_focus(key_down(VK_SHIFT) ? -1 : 1);
        return true;
    case VK_ESCAPE:
        // As the window's close button does; without one, as the system's Close.
        if (!repeated && !press(page_.cancel_button)) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return true;
    case VK_RETURN: {
        if (repeated) return true;
        // Enter presses a focused button; in an edit field it presses the default button; anywhere
        // else it is swallowed.
        if (press(focus)) return true;
        auto d = by_handle_.find(focus);
        if (d != by_handle_.end() && d->second->type == L"edit" && !page_.default_button.empty())
            press(page_.default_button);
        return true;
    }
    default:  // VK_SPACE: presses a button; in an edit field it is typed
        if (pushbuttons_.count(focus) == 0) return false;
        if (!repeated) press(focus);
        return true;
    }
}

LRESULT MainWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    // Registration yields 0 on failure; the check keeps WM_NULL, which post() sends, from being
    // taken for the taskbar's message.
    if (message == TaskbarProgress::button_created_message() && message != 0) {
        taskbar_.button_created(hwnd());
        return 0;
    }
    switch (message) {
    case WM_ERASEBKGND:
        // Nonzero claims the erase; WM_PAINT covers the whole update region with the background
        // anyway.
        return 1;
    case WM_PAINT:
        paint_background();
        return 0;
    case WM_DRAWITEM:
        draw_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        // TRUE tells the system the item was drawn.
        return 1;
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, EDIT_TEXT);
        SetBkColor(dc, EDIT_BACK);
        // The brush belongs to the window and so outlives every field that paints with it.
        return reinterpret_cast<LRESULT>(edit_brush_.get());
    }
    case WM_LBUTTONDOWN:
        // Any point that no control takes drags the window.
        SendMessageW(hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lparam);
        auto found = by_handle_.find(from);
        if (found == by_handle_.end()) return 0;
        const int code = HIWORD(wparam);
        // Repaints the mark's area on the parent when an edit field gains or loses the focus, so
        // its mark appears or goes.
        if (found->second->type == L"edit" && (code == EN_SETFOCUS || code == EN_KILLFOCUS) &&
            skin_.focus_marks_shown()) {
            const RECT mark = edit_mark_rect(from);
            InvalidateRect(hwnd(), &mark, FALSE);
        }
        // The callback gets every notification code from a known control, not just clicks.
        if (callback_) callback_->on_event(found->second->name, code);
        return 0;
    }
    case MESSAGE_DPI_CHANGED:
        // The low word of wparam is the new horizontal DPI; lparam is the system's suggested
        // rectangle.
        apply_dpi(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_CLOSE:
        // A close by the user asks the callback first; one from close() does not.
        if (!closing_ && callback_ && !callback_->can_close()) return 0;
        DestroyWindow(hwnd());
        return 0;
    case WM_DESTROY:
        taskbar_.clear();
        // The quit message makes GetMessage return 0, which ends run().
        PostQuitMessage(0);
        return 0;
    default:
        return default_handle(message, wparam, lparam);
    }
}

}  // namespace ui
