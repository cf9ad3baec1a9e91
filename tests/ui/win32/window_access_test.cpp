// The window at another scale, from the keyboard, through the accessibility interface
// and on the taskbar: real windows, real key input, oleacc's reading of them.
#include <gtest/gtest.h>
#include <shobjidl.h>

#include <mutex>
#include <string>
#include <vector>

#include "installer/ui/scale.h"
#include "installer/ui/win32/dpi.h"
#include "tests/ui/win32/accessible_reader.h"
#include "tests/ui/win32/window_harness.h"

using namespace uitest;

namespace {

const COLORREF BG = RGB(10, 20, 30);
const COLORREF FOCUS_MARK = RGB(255, 255, 255);

void key(WORD vk, bool shift = false) {
    std::vector<INPUT> in;
    auto add = [&](WORD k, DWORD flags) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        i.ki.dwFlags = flags;
        in.push_back(i);
    };
    if (shift) add(VK_SHIFT, 0);
    add(vk, 0);
    add(vk, KEYEVENTF_KEYUP);
    if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

ui::PageDescription keyboard_page() {
    ui::PageDescription p = test_page();
    p.tab_order = {L"edit", L"btn", L"chk", L"link"};
    p.default_button = L"btn";
    return p;
}

// The presses among the events (the field's own notifications left out).
std::wstring presses(const std::wstring& events) {
    std::wstring out;
    for (std::size_t at = 0; at < events.size();) {
        const std::size_t end = events.find(L';', at);
        const std::wstring event = events.substr(at, end - at + 1);
        if (event.rfind(L"edit:", 0) != 0) out += event;
        at = end + 1;
    }
    return out;
}

// The rightmost column of text ink (anything but the background) in a screen rectangle.
int rightmost_ink(int left, int top, int width, int height) {
    int found = -1;
    for (int y = top; y < top + height; y += 2)
        for (int x = left; x < left + width; ++x)
            if (screen_pixel(x, y) != BG && x > found) found = x;
    return found;
}

HWND focused(ui::MainWindow& w) {
    HWND f = nullptr;
    on_ui(w, [&] { f = GetFocus(); });
    return f;
}

}  // namespace

TEST(WindowScale, FactorsSheetsAndNames) {
    struct Row { int dpi; double factor; int sheet; };
    for (const Row& r : {Row{96, 1.0, 100}, Row{120, 1.25, 150}, Row{144, 1.5, 150}, Row{168, 1.75, 200},
                         Row{192, 2.0, 200}, Row{288, 3.0, 200}, Row{0, 1.0, 100}}) {
        const ui::Scale s = ui::Scale::for_dpi(r.dpi);
        EXPECT_DOUBLE_EQ(r.factor, s.factor()) << r.dpi;
        EXPECT_EQ(r.sheet, ui::sheet_percent_for(s)) << r.dpi;
    }
    EXPECT_EQ(L"bg_150.png", ui::sheet_resource(L"bg.png", 150));
    EXPECT_EQ(L"SET_200.PNG", ui::sheet_resource(L"SET.PNG", 200));
    EXPECT_EQ(L"set.png", ui::sheet_resource(L"set.png", 100));
    EXPECT_EQ(L"noext_150", ui::sheet_resource(L"noext", 150));
    EXPECT_EQ(L"", ui::sheet_resource(L"", 150));
    // Edges are rounded, not sizes: neighbours at 100 % stay neighbours at 125 %.
    const ui::Scale s = ui::Scale::for_dpi(120);
    const ui::PixelRect a = s.rect(1, 1, 3, 3), b = s.rect(4, 1, 3, 3);
    EXPECT_EQ(a.x + a.width, b.x);
    EXPECT_EQ(4, a.width);
    EXPECT_EQ(4, b.width);
    EXPECT_DOUBLE_EQ(20.0, ui::Scale::for_dpi(144).font_pixels(10));
}

// A move to a 144 DPI monitor: the window and each control grow by 1.5, pictures (here
// without sheets of their own, so resampled from 1x) fill their larger rectangles.
TEST(WindowScale, DpiChangeResizesTheWindowEveryControlAndItsPictures) {
    Recorder cb;
    with_window(cb, [&](ui::MainWindow& w, HWND hwnd) {
        POINT o = origin(hwnd);
        // The label "WWWW" (10, 50, 150 x 30 at 1x) before the change.
        const int ink_before = rightmost_ink(o.x + 10, o.y + 50, 150, 30) - (o.x + 10);
        ASSERT_GT(ink_before, 20);
        on_ui(w, [&] {
            w.set_progress(L"prog", 0.5);
            RECT suggested = {o.x, o.y, o.x + 600, o.y + 450};
            SendMessageW(hwnd, ui::MESSAGE_DPI_CHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        });
        settle(w);
        EXPECT_DOUBLE_EQ(1.5, w.scale().factor());
        RECT r;
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(600, r.right - r.left);
        EXPECT_EQ(450, r.bottom - r.top);
        GetWindowRect(w.control(L"btn"), &r);
        EXPECT_EQ(o.x + 15, r.left);
        EXPECT_EQ(o.y + 15, r.top);
        EXPECT_EQ(60, r.right - r.left);
        EXPECT_EQ(30, r.bottom - r.top);
        // The red picture fills the button to near its edges; the background beyond it.
        EXPECT_EQ(RGB(255, 0, 0), pixel_becomes(o.x + 17, o.y + 17, RGB(255, 0, 0)));
        EXPECT_EQ(RGB(255, 0, 0), pixel_becomes(o.x + 72, o.y + 42, RGB(255, 0, 0)));
        EXPECT_EQ(BG, pixel_becomes(o.x + 590, o.y + 440, BG));
        // The bar (10, 100, 370 x 10 at 1x) is half filled: to x 15 + 277.
        GetWindowRect(w.control(L"prog"), &r);
        EXPECT_EQ(555, r.right - r.left);
        const COLORREF fill = screen_pixel(o.x + 20, o.y + 157);
        EXPECT_NE(BG, fill);
        EXPECT_EQ(BG, pixel_becomes(o.x + 300, o.y + 157, BG));
        EXPECT_EQ(fill, screen_pixel(o.x + 285, o.y + 157));
        // The label's text is drawn at the larger size: its ink reaches 1.5 times as far.
        const int ink_after = rightmost_ink(o.x + 15, o.y + 75, 225, 45) - (o.x + 15);
        EXPECT_NEAR(1.5, static_cast<double>(ink_after) / ink_before, 0.1) << ink_before << " then " << ink_after;
    });
}

TEST(WindowKeyboard, TabSpaceEnterEscapeAndTheFocusMark) {
    Recorder cb;
    cb.allow_close = false;
    with_window(cb, [&](ui::MainWindow& w, HWND hwnd) {
        on_ui(w, [&] { SetForegroundWindow(hwnd); });
        settle(w);
        POINT o = origin(hwnd);
        // No mark before the keyboard is used.
        EXPECT_NE(FOCUS_MARK, screen_pixel(o.x + 10, o.y + 10));
        key(VK_TAB);
        settle(w);
        EXPECT_EQ(w.control(L"edit"), focused(w));
        key(VK_TAB);
        settle(w);
        EXPECT_EQ(w.control(L"btn"), focused(w));
        EXPECT_EQ(FOCUS_MARK, pixel_becomes(o.x + 10, o.y + 10, FOCUS_MARK)) << "the focused button's mark";
        key(VK_SPACE);
        key(VK_RETURN);
        settle(w);
        EXPECT_EQ(L"btn:0;btn:0;", presses(cb.events));
        key(VK_TAB);
        settle(w);
        key(VK_SPACE);
        settle(w);
        EXPECT_TRUE(w.is_checked(L"chk"));
        EXPECT_EQ(L"btn:0;btn:0;chk:0;", presses(cb.events));
        // Backwards, and around the end.
        key(VK_TAB, true);
        key(VK_TAB, true);
        settle(w);
        EXPECT_EQ(w.control(L"edit"), focused(w));
        key(VK_TAB, true);
        settle(w);
        EXPECT_EQ(w.control(L"link"), focused(w));
        key(VK_TAB);
        settle(w);
        EXPECT_EQ(w.control(L"edit"), focused(w));
        // Enter in the field presses the page's default button; Space is typed there.
        key(VK_SPACE);
        key(VK_RETURN);
        settle(w);
        EXPECT_EQ(L"btn:0;btn:0;chk:0;btn:0;", presses(cb.events));
        EXPECT_NE(std::wstring::npos, cb.events.find(L"edit:768;")) << "the space was typed into the field";
        // A hidden control is skipped.
        on_ui(w, [&] { w.set_visible(L"btn", false); });
        key(VK_TAB);
        settle(w);
        EXPECT_EQ(w.control(L"chk"), focused(w));
        // Esc closes as the system's Close does when the page names no close button.
        key(VK_ESCAPE);
        settle(w);
        EXPECT_EQ(1, cb.close_asks);
    }, keyboard_page());
}

TEST(WindowAccess, NamesRolesStatesValuesAndTheDefaultAction) {
    Recorder cb;
    ui::PageDescription page = test_page();
    for (auto& c : page.controls) {
        if (c.name == L"btn") c.accessible_name = L"Install";
        if (c.name == L"chk") c.accessible_name = L"Create a desktop shortcut";
        if (c.name == L"prog") c.accessible_name = L"Progress";
        if (c.name == L"edit") c.accessible_name = L"Install path";
    }
    with_window(cb, [&](ui::MainWindow& w, HWND) {
        struct Row { const wchar_t* control; const wchar_t* name; long role; };
        const Row rows[] = {
            {L"btn", L"Install", ROLE_SYSTEM_PUSHBUTTON},    {L"plain", L"", ROLE_SYSTEM_PUSHBUTTON},
            {L"chk", L"Create a desktop shortcut", ROLE_SYSTEM_CHECKBUTTON},
            {L"lbl", L"WWWW", ROLE_SYSTEM_STATICTEXT},       {L"prog", L"Progress", ROLE_SYSTEM_PROGRESSBAR},
            {L"edit", L"Install path", ROLE_SYSTEM_TEXT},    {L"link", L"link", ROLE_SYSTEM_LINK},
        };
        on_ui(w, [&] {
            CoInitialize(nullptr);
            for (const Row& row : rows) {
                const AccessibleReading r = read_accessible(w.control(row.control));
                const std::string which(row.control, row.control + wcslen(row.control));
                EXPECT_TRUE(r.found) << which;
                EXPECT_EQ(row.name, r.name) << which;
                EXPECT_EQ(row.role, r.role) << which;
            }
            EXPECT_EQ(L"Press", read_accessible(w.control(L"btn")).action);
            EXPECT_EQ(0, read_accessible(w.control(L"chk")).state & STATE_SYSTEM_CHECKED);
            EXPECT_EQ(L"Check", read_accessible(w.control(L"chk")).action);
            w.set_checked(L"chk", true);
            EXPECT_NE(0, read_accessible(w.control(L"chk")).state & STATE_SYSTEM_CHECKED);
            w.set_progress(L"prog", 0.4);
            EXPECT_EQ(L"40%", read_accessible(w.control(L"prog")).value);
            w.set_text(L"edit", L"C:\\Games\\Velkarion");
            EXPECT_EQ(L"C:\\Games\\Velkarion", read_accessible(w.control(L"edit")).value);
            w.set_visible(L"plain", false);
            EXPECT_NE(0, read_accessible(w.control(L"plain")).state & STATE_SYSTEM_INVISIBLE);
            // The reader's press arrives as a click does.
            read_accessible(w.control(L"btn"), true);
        });
        settle(w);
        EXPECT_EQ(L"btn:0;", presses(cb.events));
        on_ui(w, [] { CoUninitialize(); });
    }, page);
}

namespace {

// The taskbar's interface, recording the progress calls: Wine has no taskbar to read
// back. On Windows the shell sends the button message itself once the button exists.
class RecordingTaskbar : public ITaskbarList3 {
public:
    std::wstring log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override {
        return record(L"value " + std::to_wstring(done) + L"/" + std::to_wstring(total));
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG flags) override {
        return record(L"state " + std::to_wstring(static_cast<int>(flags)));
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

private:
    HRESULT record(const std::wstring& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_ += call + L";";
        return S_OK;
    }
    std::mutex mutex_;
    std::wstring log_;
};

BOOL CALLBACK take_dialog(HWND w, LPARAM out) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (std::wstring(cls) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
}

HWND dialog_of_thread(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, &take_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

TEST(WindowTaskbar, ProgressThenErrorWhileTheBoxShowsThenNothingAtClose) {
    RecordingTaskbar taskbar;
    ui::create_main_window();  // starts GDI+ for the process
    Recorder cb;
    {
        ui::MainWindow w([&taskbar] {
            taskbar.AddRef();
            return base::ComPtr<ITaskbarList3>(&taskbar);
        });
        const DWORD ui_thread = GetCurrentThreadId();
        run_window(w, cb, [&](ui::MainWindow& window, HWND hwnd) {
            // Before the shell made the button, nothing is sent anywhere.
            on_ui(window, [&] { window.set_progress(L"prog", 0.1); });
            EXPECT_EQ(L"", taskbar.log());
            SendMessageW(hwnd, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
            on_ui(window, [&] {
                window.set_progress(L"prog", 0.25);
                window.set_progress(L"lbl", 0.9);  // not a bar: no value anywhere
            });
            window.post([&] { window.message_box(L"Install error:\r\n\r\nzip.eocd", MB_OK | MB_ICONERROR); });
            HWND box = nullptr;
            for (int i = 0; i < 100 && !box; ++i) {
                Sleep(50);
                box = dialog_of_thread(ui_thread);
            }
            ASSERT_TRUE(box);
            EXPECT_EQ(L"state 2;value 100/1000;state 2;value 250/1000;state 4;value 250/1000;", taskbar.log());
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            settle(window);
        }, test_page());
    }
    EXPECT_EQ(L"state 2;value 100/1000;state 2;value 250/1000;state 4;value 250/1000;state 2;value 250/1000;state 0;",
              taskbar.log());
}
