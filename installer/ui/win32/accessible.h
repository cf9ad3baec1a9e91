#pragma once
// What a screen reader is told about a control: the system's own accessible object for
// its window, with the role, the name and the state that the skinned control does not
// tell the system itself laid over it (a picture button has no text, a check box drawn
// from pictures is an owner-drawn button to the system).

#include <windows.h>

#include <string>

namespace ui {

struct AccessibleFacts {
    long role = 0;      // ROLE_SYSTEM_*; 0 keeps the system's
    std::wstring name;  // "" keeps the system's (the window text)
};

// The answer to WM_GETOBJECT for the control hwnd: for OBJID_CLIENT the overlaid
// object (its checked state read with BM_GETCHECK, a progress bar's value with
// PBM_GETPOS out of 1000, its default action sent as BM_CLICK); 0 for other objects or
// when no object can be made, so the caller passes the message on.
LRESULT answer_get_object(HWND hwnd, WPARAM wparam, LPARAM lparam, const AccessibleFacts& facts);

// Tells listening screen readers that a control's state or value changed.
void notify_state_change(HWND hwnd);
void notify_value_change(HWND hwnd);

}  // namespace ui
