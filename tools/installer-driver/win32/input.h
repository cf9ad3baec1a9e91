#pragma once
// The system's keyboard and mouse input as the driver's files send it.
#include <windows.h>

#include <vector>

namespace driver {
namespace detail {

// Sends the inputs in one call and gives the receiver a moment to take them.
void send_keys(std::vector<INPUT> inputs);
// A virtual key going down or up.
INPUT key(WORD vk, bool up);
// A character typed as itself, whatever the keyboard layout.
INPUT unicode(wchar_t c, bool up);
// Makes window the foreground window.
void focus(HWND window);

}  // namespace detail
}  // namespace driver
