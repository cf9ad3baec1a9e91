/*
 * Finds the installer's windows by process id and class, and a page's controls by the rectangle
 * and window class their description gives, then reads their text. find_window enumerates
 * top-level windows for either the main window or a dialog. wait_window stores the main window in
 * window_, and control, text and visible all search that window's children, so wait_window must
 * have found it first.
 */
#include "tools/installer-driver/win32/window_search.h"

#include <cwctype>

#include "tools/installer-driver/driver.h"

namespace driver {
namespace detail {
namespace {

const wchar_t MAIN_CLASS[] = L"VelkarionSkinnedWindow";

// What find_top_level looks for, and the window it found once it stops the enumeration.
struct Search {
    DWORD pid;
    HWND exclude;
    bool want_main;
    HWND found = nullptr;
};

BOOL CALLBACK find_top_level(HWND window, LPARAM data) {
    Search& search = *reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search.pid || window == search.exclude || !IsWindowVisible(window)) return TRUE;
    // Dialogs only: the bitmap buttons' tooltips are top-level windows of the process too.
    if (class_of(window) != (search.want_main ? MAIN_CLASS : L"#32770")) return TRUE;
    search.found = window;
    // Returning FALSE ends EnumWindows at the first match, so with several visible dialogs the
    // first one enumerated is returned.
    return FALSE;
}

}  // namespace

HWND find_window(DWORD pid, bool want_main, HWND exclude) {
    Search search{pid, exclude, want_main};
    EnumWindows(find_top_level, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    // Names longer than 63 characters are cut; the names compared here are all shorter.
    GetClassNameW(window, name, 64);
    return name;
}

// Class names compare case-insensitively, so "BUTTON" matches "Button".
bool same_class(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

std::wstring window_text(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    // One extra character for the terminator WM_GETTEXT writes; the text is then cut to the count
    // it reports as copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(got));
    return text;
}

}  // namespace detail

namespace {

const ui::ControlDescription* described(const ui::PageDescription& page, const std::wstring& name) {
    for (const auto& control : page.controls)
        if (control.name == name) return &control;
    return nullptr;
}

// Every type other than edit, label and progress, such as button, check or link, is looked for as
// a Button.
std::wstring expected_class(const std::wstring& type) {
    if (type == L"edit") return L"Edit";
    if (type == L"label" || type == L"progress") return L"Static";
    return L"Button";
}

}  // namespace

using detail::class_of;
using detail::find_window;
using detail::same_class;
using detail::window_text;

HWND Installer::wait_window(milliseconds timeout) {
    if (!process_) return nullptr;
    wait_for([this] { return (window_ = find_window(pid_, true, nullptr)) != nullptr; }, timeout);
    if (window_) Sleep(300);  // let the first paint finish
    return window_;
}

HWND Installer::control(const ui::PageDescription& page, const std::wstring& name) {
    const ui::ControlDescription* d = described(page, name);
    if (!d || !window_) return nullptr;
    const std::wstring want = expected_class(d->type);
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r = {};
        GetWindowRect(child, &r);
        // The child's screen rectangle in the main window's client coordinates, the frame the
        // description uses: a control described at (10, 10, 40, 20) matches left 10, top 10, right
        // 50, bottom 30.
        MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&r), 2);
        if (r.left == d->x && r.top == d->y && r.right - r.left == d->width && r.bottom - r.top == d->height &&
            same_class(class_of(child), want))
            return child;
    }
    return nullptr;
}

std::wstring Installer::text(const ui::PageDescription& page, const std::wstring& name) {
    HWND child = control(page, name);
    return child ? window_text(child) : std::wstring();
}

bool Installer::visible(const ui::PageDescription& page, const std::wstring& name) {
    HWND child = control(page, name);
    return child && IsWindowVisible(child);
}

HWND Installer::wait_dialog(milliseconds timeout) {
    HWND found = nullptr;
    wait_for([&] { return (found = find_window(pid_, false, nullptr)) != nullptr; }, timeout);
    if (found) Sleep(200);
    return found;
}

std::wstring dialog_text(HWND dialog) {
    std::wstring text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!same_class(class_of(child), L"Static") || !IsWindowVisible(child)) continue;
        const std::wstring part = window_text(child);
        if (part.empty()) continue;  // the icon
        if (!text.empty()) text += L"\r\n";
        text += part;
    }
    return text;
}

}  // namespace driver
