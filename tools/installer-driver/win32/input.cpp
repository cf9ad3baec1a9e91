#include "tools/installer-driver/win32/input.h"

#include <cstdio>

#include "tools/installer-driver/driver.h"
#include "tools/installer-driver/win32/window_search.h"

namespace driver {
namespace detail {

void send_keys(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(30);
}

INPUT key(WORD vk, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT unicode(wchar_t c, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = c;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    return input;
}

void focus(HWND window) {
    SetForegroundWindow(window);
    Sleep(50);
}

}  // namespace detail

namespace {

using detail::class_of;
using detail::focus;
using detail::key;
using detail::same_class;
using detail::send_keys;
using detail::unicode;
using detail::window_text;

void move_mouse_to(int x, int y) {
    SetCursorPos(x, y);
    INPUT move = {};
    move.type = INPUT_MOUSE;
    move.mi.dx = (x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    move.mi.dy = (y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(INPUT));
    Sleep(80);
}

void left_button(bool down) {
    INPUT press = {};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &press, sizeof(INPUT));
}

HWND capture_of_thread_of(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return thread && GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
}

// A click goes to whatever window lies under the point, so another program's window that
// opened on top (a launcher still closing) would take it, and a window that becomes the
// active one while the button is down can lose the press: wait until root is the
// foreground window and the point belongs to it, raising root meanwhile. A hidden or
// disabled control counts as its parent's.
bool uncovered(HWND root, POINT point) {
    return wait_for(
        [&] {
            if (GetForegroundWindow() == root && GetAncestor(WindowFromPoint(point), GA_ROOT) == root) return true;
            focus(root);
            return false;
        },
        milliseconds(10000), milliseconds(100));
}

}  // namespace

bool Installer::click(const ui::PageDescription& page, const std::wstring& name) {
    // Which step failed goes to the error stream: a click that fails only now and then
    // under a loaded machine is otherwise hard to tell apart. A failed attempt has released
    // the button without the control holding the press, so nothing was clicked and the
    // whole click may be tried once more, from where the control is now.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        HWND child = control(page, name);
        if (!child) {
            std::fwprintf(stderr, L"click %ls: no such control on the page\n", name.c_str());
            return false;
        }
        RECT r = {};
        GetWindowRect(child, &r);
        const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (!uncovered(window_, centre)) {
            RECT w = {};
            GetWindowRect(window_, &w);
            std::fwprintf(stderr,
                          L"click %ls at (%ld, %ld), attempt %d: the window (at %ld, %ld) is %ls and the point "
                          L"belongs to %ls\n",
                          name.c_str(), centre.x, centre.y, attempt, w.left, w.top,
                          GetForegroundWindow() == window_ ? L"the active one" : L"not the active one",
                          GetAncestor(WindowFromPoint(centre), GA_ROOT) == window_ ? L"it" : L"another window");
            continue;
        }
        if (click_control(child, centre)) return true;
        std::fwprintf(stderr, L"click %ls at (%ld, %ld), attempt %d: the control never took the press\n",
                      name.c_str(), centre.x, centre.y, attempt);
    }
    return false;
}

bool Installer::type_into(const ui::PageDescription& page, const std::wstring& name, const std::wstring& text) {
    if (!click(page, name)) return false;
    focus(window_);
    SetFocus(control(page, name));
    send_keys({key(VK_END, false), key(VK_END, true)});
    send_keys({key(VK_SHIFT, false), key(VK_HOME, false), key(VK_HOME, true), key(VK_SHIFT, true)});
    send_keys({key(VK_DELETE, false), key(VK_DELETE, true)});
    for (wchar_t c : text) send_keys({unicode(c, false), unicode(c, true)});
    // Typed keys wait in the installer's input queue, behind which a read of the text is
    // answered first: done once the field shows all of it.
    return wait_for([&] { return this->text(page, name) == text; }, milliseconds(10000));
}

void Installer::press_alt_f4() {
    // A click on the bare background makes the window the active one, as a person would.
    RECT r = {};
    GetWindowRect(window_, &r);
    click_at(r.left + 20, r.top + 200);
    // The background drags the window: its loop holds the capture until it sees the
    // release. Should it have missed the release, it would take the keys below, and the
    // next mouse move would carry the window along; a second release ends it.
    const HWND window = window_;
    const auto dragging = [window] { return capture_of_thread_of(window) != nullptr; };
    if (!wait_for([&] { return !dragging(); }, milliseconds(3000), milliseconds(20))) {
        left_button(false);
        wait_for([&] { return !dragging(); }, milliseconds(3000), milliseconds(20));
    }
    focus(window_);
    send_keys({key(VK_MENU, false), key(VK_F4, false), key(VK_F4, true), key(VK_MENU, true)});
}

bool click_dialog_button(HWND dialog, const std::wstring& caption) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!same_class(class_of(child), L"Button")) continue;
        std::wstring label;
        for (wchar_t c : window_text(child))
            if (c != L'&') label += c;
        if (label != caption) continue;
        RECT r = {};
        GetWindowRect(child, &r);
        const POINT centre = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return uncovered(dialog, centre) && click_control(child, centre);
    }
    return false;
}

void press_escape(HWND dialog) {
    focus(dialog);
    send_keys({key(VK_ESCAPE, false), key(VK_ESCAPE, true)});
}

void click_at(int x, int y) {
    move_mouse_to(x, y);
    left_button(true);
    Sleep(60);
    left_button(false);
    Sleep(150);
}

bool click_control(HWND control, POINT point) {
    move_mouse_to(point.x, point.y);
    for (int attempt = 0; attempt < 3; ++attempt) {
        left_button(true);
        if (wait_for([&] { return capture_of_thread_of(control) == control; }, milliseconds(5000),
                     milliseconds(20))) {
            left_button(false);
            Sleep(150);
            return true;
        }
    }
    left_button(false);
    return false;
}

}  // namespace driver
