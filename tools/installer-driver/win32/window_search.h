#pragma once
// Finding the installer's windows and controls and reading what they show; shared by the
// driver's files.
#include <windows.h>

#include <string>

#include "installer/ui/page_description.h"

namespace driver {
namespace detail {

// A visible top-level window of process `pid`: its main window (want_main) or a dialog
// (class "#32770"), other than `exclude`; null when there is none.
HWND find_window(DWORD pid, bool want_main, HWND exclude);
std::wstring class_of(HWND window);
// Window class names compare without regard to letter case.
bool same_class(const std::wstring& a, const std::wstring& b);
// WM_GETTEXT of the window.
std::wstring window_text(HWND window);

}  // namespace detail
}  // namespace driver
