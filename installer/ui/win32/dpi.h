#pragma once
// The DPI a window is shown at, from the newest interface the system has.

#include <windows.h>

namespace ui {

// Sent when the window moves to a monitor of another scale or the scale changes
// (Windows 8.1 and later); wParam's low word is the new DPI, lParam the suggested rectangle.
constexpr UINT MESSAGE_DPI_CHANGED = 0x02E0;

// GetDpiForWindow (Windows 10), else the monitor's effective DPI (GetDpiForMonitor,
// Windows 8.1), else the system DPI of a screen DC; 96 when nothing answers.
int window_dpi(HWND window);

}  // namespace ui
