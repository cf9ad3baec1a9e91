#include <string>

#include "installer/base/win32/scoped.h"
#include "tools/installer-driver/driver.h"

namespace driver {

bool xdotool(const std::wstring& arguments, milliseconds timeout) {
    // Wine starts a Unix program given by its path on the Z: drive, with the environment
    // (DISPLAY included), but hands back no handle to wait on: a shell around it leaves
    // the exit status in a file once it has ended.
    static unsigned calls = 0;
    const std::wstring status = L"/tmp/velk-xdotool-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++calls);
    std::wstring windows_status = L"Z:" + status;
    for (wchar_t& c : windows_status)
        if (c == L'/') c = L'\\';
    DeleteFileW(windows_status.c_str());
    std::wstring command =
        L"Z:\\bin\\sh -c \"/usr/bin/xdotool " + arguments + L" >/dev/null 2>&1; echo $? >" + status + L".part; mv " +
        status + L".part " + status + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return false;
    std::string code;
    const bool ended = wait_for(
        [&] {
            const base::UniqueHandle file(CreateFileW(windows_status.c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                                      nullptr));
            if (!file) return false;
            char buffer[16] = {};
            DWORD read = 0;
            ReadFile(file.get(), buffer, sizeof buffer - 1, &read, nullptr);
            code.assign(buffer, read);
            return true;
        },
        timeout, milliseconds(20));
    DeleteFileW(windows_status.c_str());
    return ended && code.rfind("0", 0) == 0;
}

}  // namespace driver
