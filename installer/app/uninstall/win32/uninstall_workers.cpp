/*
 * Runs the uninstall and the reinstall behind the window, posting progress to context.window; with
 * dry_run set, both only step the bar every 100 ms. The uninstall removes the launcher folder
 * below a checked base, then the files beside it, and always calls end_process.
 */
#include "installer/app/uninstall/uninstall_workers.h"

#include <windows.h>

#include "installer/app/dry_run.h"
#include "installer/base/config/product.h"
#include "installer/base/paths.h"
#include "installer/system/registration.h"
#include "installer/system/removal.h"
#include "installer/system/shortcuts.h"

std::wstring uninstall_base(const std::wstring& location) {
    // An empty result means no file may be named below location: "C:\Games" gives "C:\Games\",
    // while a relative "Games" gives "".
    return is_absolute_windows_path(location) ? with_trailing_backslash(location) : std::wstring();
}

void uninstall_worker(const WorkerContext& context, const std::wstring& location,
                      const std::function<void()>& end_process) {
    ui::AbstractUI& window = context.window;
    const std::wstring base = uninstall_base(location);
    if (dry_run) {
        for (int v = 0; v <= 100; v += 2) {
            post_progress(window, v / 100.0);
            pause_milliseconds(100);
        }
    } else if (!base.empty()) {
        remove_installation(join_path(base, LAUNCHER_FOLDER),
                            [&window](double value) { post_progress(window, value); });
    } else {
        // Nothing on the disk can be named safely; the entry and the shortcut still go, so
        // the next start offers a fresh install.
        const std::wstring desktop = desktop_shortcut_path();
        if (!desktop.empty()) DeleteFileW(desktop.c_str());
        unregister_uninstall();
    }
    // apps.ini and Launcher.lnk sit beside the launcher folder, outside the folder removed above.
    if (!base.empty()) {
        DeleteFileW(join_path(base, LAUNCHER_APPS_FILE_NAME).c_str());
        DeleteFileW(join_path(base, LAUNCHER_SHORTCUT_NAME).c_str());
    }
    end_process();
}

void reinstall_worker(const WorkerContext& context, const std::wstring& location) {
    ui::AbstractUI& window = context.window;
    if (dry_run) {
        // Stops below 100, so 1.0 is posted once, just before finish.
        for (int v = 0; v < 100; v += 2) {
            post_progress(window, v / 100.0);
            pause_milliseconds(100);
        }
        post_progress(window, 1.0);
        context.finish(L"dry run");
        return;
    }
    ProgressFn progress = posting_progress(context, false);
    // Reinstall always asks for the desktop shortcut; the outcome, empty on success, goes to
    // finish.
    context.finish(context.install_procedure(location, true, progress));
}
