#pragma once
// The progress bar's value on the window's taskbar button, where a player who switched
// to another window looks. Best effort: without a taskbar (before Windows 7, or a
// desktop without one) nothing happens and nothing fails.

#include <windows.h>
#include <shobjidl.h>

#include <functional>

#include "installer/base/win32/scoped.h"

namespace ui {

class TaskbarProgress {
public:
    using Factory = std::function<base::ComPtr<ITaskbarList3>()>;
    // The shell's taskbar object (CoCreateInstance) unless another is given.
    explicit TaskbarProgress(Factory make = Factory());

    // The message the shell sends a window once its taskbar button exists; before it
    // the button does not take progress.
    static UINT button_created_message();
    // Lets that message through to an elevated window from the user's shell.
    static void allow_button_created_message(HWND window);

    // The button exists (again, after a shell restart): the state so far is shown on it.
    void button_created(HWND window);
    // Normal state with the bar's value.
    void show(double fraction);
    // The error state over the last value while an error is shown; false goes back.
    void show_error(bool error);
    // No progress on the button any more.
    void clear();

private:
    enum class State { none, normal, error };
    void apply();

    Factory make_;
    base::ComPtr<ITaskbarList3> taskbar_;
    HWND window_ = nullptr;
    State state_ = State::none;
    State before_error_ = State::none;
    double fraction_ = 0.0;
};

}  // namespace ui
