/*
 * Runs the UI thread's message loop: keyboard messages go to the key filter before translation,
 * and idle handlers run once each time the queue drains after a re-arming message.
 */
#include "installer/ui/win32/message_loop.h"

#include <windows.h>

namespace ui {
namespace {

bool rearms_idle(UINT message) {
    return message != WM_MOUSEMOVE && message != WM_NCMOUSEMOVE && message != WM_PAINT &&
           message != 0x0118 /* WM_SYSTIMER */;
}

}  // namespace

void MessageLoop::run() {
    bool armed = true;
    for (;;) {
        MSG msg;
        // PM_NOREMOVE only looks, so this checks for an empty queue without taking a message; the
        // handlers then stay disarmed until a re-arming message arrives.
        if (armed && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            for (auto& handler : idle_) handler();
            armed = false;
        }
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // -1 is an error; the loop keeps going.
        if (got == -1) continue;
        if (got == 0) return;
        const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
        if (key && key_filter_ && key_filter_(msg)) {
            armed = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (rearms_idle(msg.message)) armed = true;
    }
}

}  // namespace ui
