/*
 * Starts the installer process and owns its handle: the waits and checks wait on that handle, and
 * a process still running when the Installer is destroyed is terminated.
 */
#include "tools/installer-driver/driver.h"

namespace driver {

Installer::Installer(const std::wstring& exe, const std::wstring& arguments) {
    // The exe is quoted so that a path with spaces stays the first argument.
    std::wstring command = L"\"" + exe + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // On failure process_ stays empty and pid_ zero, so running() is false and wait_window returns
    // null.
    if (CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        const base::UniqueHandle thread(info.hThread);
        process_.reset(info.hProcess);
        pid_ = info.dwProcessId;
    }
}

Installer::~Installer() {
    if (running()) {
        TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 5000);
    }
}

bool Installer::wait_exit(DWORD& code, milliseconds timeout) {
    if (!process_ || WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(process_.get(), &code);
    return true;
}

bool Installer::running() { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

}  // namespace driver
