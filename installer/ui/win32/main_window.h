#pragma once
// The skinned top-level window: a borderless layered popup painted from pictures, at the
// scale of the monitor it is on, usable with the keyboard and by screen readers.

#include <windows.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "installer/ui/abstract_ui.h"
#include "installer/ui/win32/bitmap_controls.h"
#include "installer/ui/win32/gdi_owners.h"
#include "installer/ui/win32/skin.h"
#include "installer/ui/win32/taskbar_progress.h"
#include "installer/ui/win32/window_base.h"

namespace ui {

// A label, progress bar or edit field: the system's window, subclassed to tell screen
// readers what it is (and a progress bar's value, as PBM_GETPOS out of 1000).
class PlainControl : public Subclassed {
public:
    explicit PlainControl(AccessibleFacts facts) : facts_(std::move(facts)) {}
    double fraction = 0.0;  // progress bars

protected:
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    AccessibleFacts facts_;
};

class MainWindow : public AbstractUI, private WindowBase {
public:
    // make_taskbar: where the taskbar's interface comes from (the shell's by default).
    explicit MainWindow(TaskbarProgress::Factory make_taskbar = TaskbarProgress::Factory());
    ~MainWindow() override;

    void create(const PageDescription& page, Callback* callback) override;
    void run() override;
    void close() override;
    void minimize() override;
    void post(std::function<void()> task) override;
    void set_visible(const std::wstring& name, bool visible) override;
    void show_all(const std::wstring& tag) override;
    void set_text(const std::wstring& name, const std::wstring& text) override;
    std::wstring get_text(const std::wstring& name) override;
    void set_checked(const std::wstring& name, bool checked) override;
    bool is_checked(const std::wstring& name) override;
    void set_opacity(double fraction) override;
    void set_progress(const std::wstring& name, double fraction) override;
    bool browse_folder(const std::wstring& title, std::wstring& path) override;
    int message_box(const std::wstring& text, int type) override;
    std::wstring load_string(int id) override;

    HWND window() const { return hwnd(); }
    // The control's window, or null.
    HWND control(const std::wstring& name) const;
    const Scale& scale() const { return skin_.scale(); }

private:
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) override;
    void centre();
    HWND create_control(const ControlDescription& d);
    void make_edit_fonts();
    // Sizes the window and every control for dpi; keeps the window's place unless a
    // rectangle is suggested (the system's, when the window moved to another monitor).
    void apply_dpi(int dpi, const RECT* suggested);
    void paint_background();
    void draw_item(const DRAWITEMSTRUCT& item);
    void run_tasks();

    // Keyboard: true when the key was the window's (Tab, Esc, Enter, Space on a button).
    bool handle_key(const MSG& message);
    void move_focus(int step);
    // Presses a button, check box or link as a click would; false when it cannot take one.
    bool press(HWND control);
    bool press(const std::wstring& name) { return press(this->control(name)); }
    // The edit field's focus mark, drawn by the window around it.
    RECT edit_mark_rect(HWND edit) const;

    PageDescription page_;
    Skin skin_;
    Callback* callback_ = nullptr;
    std::map<HWND, const ControlDescription*> by_handle_;
    std::map<std::wstring, HWND> by_name_;
    std::map<HWND, PushButtonBase*> pushbuttons_;
    std::map<std::wstring, BitmapCheck*> checks_;
    std::map<std::wstring, OwnedFont> fonts_;
    std::map<std::wstring, PlainControl*> progress_;
    std::vector<std::unique_ptr<PushButtonBase>> buttons_;
    std::vector<std::unique_ptr<PlainControl>> plain_;
    std::list<std::function<void()>> tasks_;
    std::mutex task_mutex_;
    bool closing_ = false;
    OwnedBrush edit_brush_;
    TaskbarProgress taskbar_;
};

}  // namespace ui
