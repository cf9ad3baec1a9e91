/*
 * Finds the DPI of a window by trying the per-window call, then the effective DPI of its nearest
 * monitor, then the screen DC's horizontal DPI, and returns BASE_DPI when all three give nothing.
 */
#include "installer/ui/win32/dpi.h"

#include "installer/base/win32/scoped.h"
#include "installer/base/win32/system_library.h"
#include "installer/ui/scale.h"
#include "installer/ui/win32/gdi_owners.h"

namespace ui {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
// This is the effective-DPI value of the monitor DPI type that GetDpiForMonitor takes.
constexpr int MDT_EFFECTIVE_DPI = 0;

int monitor_dpi(HWND window) {
    // shcore is no KnownDLL: from the system folder only, and only where user32 lacks
    // the per-window call.
    static const base::SystemLibrary shcore(L"shcore.dll");
    // The export is resolved once per process and stays null where shcore does not have it.
    static GetDpiForMonitorFn get_dpi_for_monitor = [] {
        GetDpiForMonitorFn fn = nullptr;
        shcore.bind(fn, "GetDpiForMonitor");
        return fn;
    }();
    // Zero means no answer, and window_dpi then moves on to the screen DC.
    if (!get_dpi_for_monitor) return 0;
    UINT x = 0, y = 0;
    if (FAILED(get_dpi_for_monitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI, &x, &y)))
        return 0;
    return static_cast<int>(x);
}

}  // namespace

int window_dpi(HWND window) {
    // It is looked up at run time so that systems whose user32 lacks the call still run, taking
    // the monitor path instead.
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get_dpi_for_window && window) {
        // A zero result, as for an invalid window, falls through to the next source.
        if (UINT dpi = get_dpi_for_window(window)) return static_cast<int>(dpi);
    }
    if (int dpi = monitor_dpi(window)) return dpi;
    const ScreenDC screen(GetDC(nullptr));
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
    // A screen DC that cannot be had, or a non-positive value, gives BASE_DPI.
    return dpi > 0 ? dpi : BASE_DPI;
}

}  // namespace ui
