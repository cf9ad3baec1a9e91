/*
 * Mirrors the installer's progress on the window's taskbar button. show(), show_error() and
 * clear() only record the fraction and state; apply() sends them once both the interface and the
 * window are known, which is first true when the shell's TaskbarButtonCreated message reaches
 * button_created(). Anything recorded before then is sent at that point.
 */
#include "installer/ui/win32/taskbar_progress.h"

namespace ui {
namespace {

// Values go out in thousandths: 0.4567 gives 456.7 + 0.5, sent as 457 of 1000.
constexpr ULONGLONG STEPS = 1000;

base::ComPtr<ITaskbarList3> system_taskbar() {
    base::ComPtr<ITaskbarList3> taskbar;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, taskbar.out())) ||
        !taskbar || FAILED(taskbar->HrInit()))
        return base::ComPtr<ITaskbarList3>();
    return taskbar;
}

}  // namespace

// An empty factory falls back to the shell's own taskbar object.
TaskbarProgress::TaskbarProgress(Factory make) : make_(make ? std::move(make) : Factory(&system_taskbar)) {}

UINT TaskbarProgress::button_created_message() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TaskbarProgress::allow_button_created_message(HWND window) {
    // Windows 7's per-window filter; the shell runs without the installer's elevation,
    // and its messages would otherwise be dropped.
    using Fn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    static const auto change_filter = reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
    constexpr DWORD MSGFLT_ALLOW_ = 1;
    // Without the function, or with no registered message, the filter is left unchanged.
    if (change_filter && button_created_message()) change_filter(window, button_created_message(), MSGFLT_ALLOW_, nullptr);
}

void TaskbarProgress::button_created(HWND window) {
    window_ = window;
    if (!taskbar_) taskbar_ = make_();
    apply();
}

void TaskbarProgress::show(double fraction) {
    fraction_ = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    if (state_ == State::error) {
        // While the error shows, progress updates the state to return to, so the button stays red
        // until show_error(false).
        before_error_ = State::normal;
    } else {
        state_ = State::normal;
    }
    apply();
}

void TaskbarProgress::show_error(bool error) {
    if (error == (state_ == State::error)) return;
    if (error) {
        before_error_ = state_;
        state_ = State::error;
    } else {
        state_ = before_error_;
    }
    apply();
}

void TaskbarProgress::clear() {
    state_ = State::none;
    apply();
}

void TaskbarProgress::apply() {
    if (!taskbar_ || !window_) return;
    if (state_ == State::none) {
        taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
        return;
    }
    taskbar_->SetProgressState(window_, state_ == State::error ? TBPF_ERROR : TBPF_NORMAL);
    taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(fraction_ * STEPS + 0.5), STEPS);
}

}  // namespace ui
