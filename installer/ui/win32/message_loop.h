#pragma once
// The UI thread's message loop with idle handlers, run when the message queue drains.

#include <windows.h>

#include <functional>
#include <vector>

namespace ui {

class MessageLoop {
public:
    using IdleHandler = std::function<void()>;
    void add_idle_handler(IdleHandler handler) { idle_.push_back(std::move(handler)); }
    // Sees every keyboard message before it is translated and dispatched; true keeps it
    // from both.
    using KeyFilter = std::function<bool(const MSG&)>;
    void set_key_filter(KeyFilter filter) { key_filter_ = std::move(filter); }
    // Runs until WM_QUIT. Idle handlers run once each time the queue empties after a
    // message that re-arms them (any but mouse moves, paints and the system timer).
    void run();

private:
    std::vector<IdleHandler> idle_;
    KeyFilter key_filter_;
};

}  // namespace ui
