// Whole installs from the loopback server into Wine's file system, registry and shell.
#include "installer/app/install_procedure.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <boost/system/system_error.hpp>

#include "installer/base/config/package_keys.h"
#include "installer/base/config/product.h"
#include "installer/base/errors.h"
#include "installer/net/download.h"
#include "installer/system/launcher.h"
#include "installer/system/registration.h"
#include "installer/system/shortcuts.h"
#include "installer/system/win32/handles.h"
#include "tests/support/win32/shell_link.h"
#include "tests/support/win32/temp_folder.h"
#include "tests/support/win32/uninstall_key.h"

namespace {

// Paths below are built from this directory; with VELK_BINARY_DIR unset it is empty and the files
// are looked for from the root.
std::string build_dir() {
    const char* dir = std::getenv("VELK_BINARY_DIR");
    return dir ? dir : "";
}

// The Unix path gets Z: in front and backslashes for slashes, as Wine's Z: drive shows the Unix
// root: "/tmp/x" becomes "Z:\tmp\x".
std::wstring from_unix(const std::string& path) {
    std::wstring out = L"Z:";
    for (char c : path) out.push_back(c == '/' ? L'\\' : wchar_t(c));
    return out;
}

std::wstring server_host() {
    // The address is read once for the whole process, as the first word of the file; a missing
    // file gives an empty host, which SetUp rejects.
    static const std::wstring host = [] {
        std::ifstream in("Z:" + build_dir() + "/tests/app/install_procedure/server/address");
        std::string text;
        in >> text;
        return std::wstring(text.begin(), text.end());
    }();
    return host;
}

std::wstring package_url(const std::wstring& name) { return L"http://" + server_host() + L"/files/" + name; }

// Reading with read and write sharing also works on files other processes keep open; a missing
// file gives "<missing>", which differs from the empty readme's expected content.
std::string read_bytes(const std::wstring& path) {
    const base::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    std::string data;
    if (!file) return "<missing>";
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
    return data;
}

// The names come back sorted, without "." and ".."; a missing directory gives an empty list.
std::vector<std::wstring> names_in(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const base::FindHandle listing(FindFirstFileW((dir + L"\\*").c_str(), &entry));
    if (listing) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(listing.get(), &entry));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Progress values as they arrive, from whichever thread reports them.
struct Recorder {
    std::mutex lock;
    std::vector<int> values;
    // Answers false to every value once this many have been reported.
    std::size_t stop_after = std::size_t(-1);
    // The callback answers true while the count is at most stop_after: with stop_after 0 the very
    // first value is refused (size 1 > 0).
    ProgressFn callback = [this](int v) {
        std::lock_guard<std::mutex> hold(lock);
        values.push_back(v);
        return values.size() <= stop_after;
    };
};

// Byte i is (i * seed + i / 7) mod 256, the same on every run: seed 13 and i 7 give 91 + 1 = 92.
std::string pattern(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * seed + i / 7) % 256);
    return out;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class InstallProcedure : public ::testing::Test {
protected:
    // One private desktop folder serves the whole suite: made before the first test and dropped
    // after the last.
    static void SetUpTestSuite() { desktop().reset(new PrivateDesktop); }
    static void TearDownTestSuite() { desktop().reset(); }
    static std::unique_ptr<PrivateDesktop>& desktop() {
        static std::unique_ptr<PrivateDesktop> folder;
        return folder;
    }

    void SetUp() override {
        ASSERT_FALSE(server_host().empty()) << "loopback server not running (CTest fixture install_fixture)";
        // The desktop shortcut path has to point into the private desktop, so no test writes to
        // the real one.
        ASSERT_EQ(desktop()->path() + L"\\" + DESKTOP_SHORTCUT_NAME, desktop_shortcut_path());
        // Leftovers from an earlier test are removed before and after each test, so each
        // registration check starts from nothing.
        unregister_uninstall();
        DeleteFileW(desktop_shortcut_path().c_str());
    }
    void TearDown() override {
        unregister_uninstall();
        DeleteFileW(desktop_shortcut_path().c_str());
    }

    // Nothing of the registration steps exists.
    void expect_not_registered(const std::wstring& dir) {
        EXPECT_TRUE(test_support::uninstall_key_values().empty());
        EXPECT_FALSE(exists(desktop_shortcut_path()));
        EXPECT_FALSE(exists(dir + L"\\Launcher.lnk"));
        EXPECT_FALSE(exists(dir + L"\\uninstall.exe"));
    }

    void expect_package_files(const std::wstring& dir) {
        EXPECT_EQ(read_bytes(from_unix(build_dir() + "/tools/sample-launcher/Launcher.exe")),
                  read_bytes(dir + L"\\launcher\\Launcher.exe"));
        EXPECT_EQ(pattern(300000, 13), read_bytes(dir + L"\\launcher\\data\\levels.bin"));
        EXPECT_EQ(repeat("launcher data\n", 500), read_bytes(dir + L"\\launcher\\data\\text.txt"));
        EXPECT_EQ("\xc3\xa4\n", read_bytes(dir + L"\\launcher\\data\\n\u00e4me.txt"));
        EXPECT_EQ("", read_bytes(dir + L"\\readme.txt"));
        EXPECT_EQ((std::vector<std::wstring>{L"Launcher.exe", L"data"}), names_in(dir + L"\\launcher"));
    }

    // dir: the install directory with its trailing backslash.
    void expect_registered(const std::wstring& dir) {
        EXPECT_EQ(test_support::expected_uninstall_values(dir), test_support::uninstall_key_values());
        EXPECT_EQ(read_bytes(own_module_path()), read_bytes(dir + L"uninstall.exe"));
    }

    void expect_link(const std::wstring& link_path, const std::wstring& install_dir) {
        const test_support::ShellLink link = test_support::read_shell_link(link_path);
        ASSERT_TRUE(link.loaded) << std::string(link_path.begin(), link_path.end());
        EXPECT_EQ(launcher_executable(install_dir), link.target);
        EXPECT_EQ(install_dir, link.working_dir);
        EXPECT_EQ(L"", link.description);
    }

    // download rising to 80, entries 80..89 then 90, 92 per entry, then the four own steps.
    static void expect_progress(const std::vector<int>& values, std::size_t entries) {
        const auto ninety = std::find(values.begin(), values.end(), 90);
        ASSERT_NE(values.end(), ninety);
        const std::vector<int> download_and_read(values.begin(), ninety);
        ASSERT_FALSE(download_and_read.empty());
        const auto eighty = std::find(download_and_read.begin(), download_and_read.end(), 80);
        ASSERT_NE(download_and_read.end(), eighty);
        EXPECT_TRUE(std::is_sorted(download_and_read.begin(), eighty + 1));
        // The count of values after the first 80 and before 90 must equal the number of entries,
        // one report each.
        EXPECT_EQ(entries, std::size_t(download_and_read.end() - eighty - 1)) << "one report per entry read";
        for (auto v = eighty + 1; v != download_and_read.end(); ++v) EXPECT_TRUE(*v >= 80 && *v <= 89) << *v;
        std::vector<int> tail(ninety + 1, values.end());
        std::vector<int> expected(entries, 92);
        expected.insert(expected.end(), {93, 94, 95, 100});
        EXPECT_EQ(expected, tail);
    }
};

// The entry count of launcher.zip that expect_progress checks the reports against.
const std::size_t LAUNCHER_PACKAGE_ENTRIES = 6;

TEST_F(InstallProcedure, WholeInstallWithDesktopShortcutAndLauncherStart) {
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\Velkarion";
    Recorder progress;
    // An empty outcome means the whole install succeeded.
    EXPECT_EQ(L"", install_procedure_from(package_url(L"launcher.zip"), dir, true, progress.callback));
    expect_package_files(dir);
    expect_registered(dir + L"\\");
    expect_link(dir + L"\\Launcher.lnk", dir);
    expect_link(desktop_shortcut_path(), dir);
    expect_progress(progress.values, LAUNCHER_PACKAGE_ENTRIES);

    // The installed launcher runs from the install directory.
    SetEnvironmentVariableW(L"VELK_LAUNCHER_EXIT_AFTER_MS", L"200");
    ASSERT_TRUE(start_launcher(dir));
    const std::wstring record = dir + L"\\launcher\\launcher-started.txt";
    std::string text;
    // Polls every 100 ms for up to 15 s, until a newline follows "current directory"; while that
    // text is missing, find gives npos and the search for the newline fails as well.
    for (int i = 0; i < 150 && text.find('\n', text.find("current directory")) == std::string::npos; ++i) {
        Sleep(100);
        text = exists(record) ? read_bytes(record) : "";
    }
    EXPECT_NE(std::string::npos, text.find("current directory: " + std::string(dir.begin(), dir.end()) + "\n"))
        << text;
    // The executable stays locked until its process has gone. Started by the desktop shell
    // (this process counts as elevated under Wine), the launcher has the shell's environment
    // and so no time limit: it is closed here.
    const std::wstring exe = dir + L"\\launcher\\Launcher.exe";
    // Deleting is tried up to 100 times, 100 ms apart, posting WM_CLOSE to the launcher's window
    // each time, until the executable can be deleted.
    for (int i = 0; i < 100 && !DeleteFileW(exe.c_str()); ++i) {
        if (HWND window = FindWindowW(L"VelkarionSampleLauncher", L"Launcher")) PostMessageW(window, WM_CLOSE, 0, 0);
        Sleep(100);
    }
}

TEST_F(InstallProcedure, TrailingBackslashAndSpaceWithoutDesktopShortcut) {
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\My Games\\Velkarion\\";
    Recorder progress;
    EXPECT_EQ(L"", install_procedure_from(package_url(L"launcher.zip"), dir, false, progress.callback));
    // The files are checked at the directory without its trailing backslash, while registration
    // must record the directory exactly as passed, backslash included.
    expect_package_files(root.path() + L"\\My Games\\Velkarion");
    expect_registered(dir);
    expect_link(dir + L"Launcher.lnk", dir);
    EXPECT_FALSE(exists(desktop_shortcut_path()));
    // Exactly these four entries: no desktop shortcut in the directory and nothing else written.
    EXPECT_EQ((std::vector<std::wstring>{L"Launcher.lnk", L"launcher", L"readme.txt", L"uninstall.exe"}),
              names_in(root.path() + L"\\My Games\\Velkarion"));
}

TEST_F(InstallProcedure, DownloadErrorLeavesNothing) {
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\Velkarion";
    Recorder progress;
    EXPECT_EQ(L"HTTP error: 404", install_procedure_from(package_url(L"missing.zip"), dir, true, progress.callback));
    expect_not_registered(dir);
    // names_in gives an empty list for an empty directory and for a missing one alike.
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(InstallProcedure, StopDuringDownloadOrReadingLeavesNothing) {
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\Velkarion";
    Recorder in_download;
    // With stop_after 0 the first download report is refused, so the download itself stops.
    in_download.stop_after = 0;
    EXPECT_EQ(L"User cancelled download",
              install_procedure_from(package_url(L"launcher.zip"), dir, true, in_download.callback));
    // The download's last report is 80; the first entry read reports 80 again.
    Recorder in_reading;
    // Here the second 80, the first entry's report, is refused, so the cancel lands in reading the
    // package instead.
    in_reading.callback = [&in_reading](int v) {
        std::lock_guard<std::mutex> hold(in_reading.lock);
        in_reading.values.push_back(v);
        return std::count(in_reading.values.begin(), in_reading.values.end(), 80) < 2;
    };
    EXPECT_EQ(L"User cancelled unpack", install_procedure_from(package_url(L"launcher.zip"), dir, true, in_reading.callback));
    expect_not_registered(dir);
    EXPECT_TRUE(names_in(dir).empty());
}

TEST_F(InstallProcedure, DamagedPackageWritesNothing) {
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\Velkarion";
    Recorder progress;
    const std::wstring outcome = install_procedure_from(package_url(L"damaged.zip"), dir, true, progress.callback);
    EXPECT_EQ(L"zip.", outcome.substr(0, 4)) << std::string(outcome.begin(), outcome.end());
    expect_not_registered(dir);
    EXPECT_TRUE(names_in(dir).empty());
    // No 92 in the reports means no entry got as far as being written.
    EXPECT_EQ(progress.values.end(), std::find(progress.values.begin(), progress.values.end(), 92));
}

TEST_F(InstallProcedure, WriteErrorKeepsWhatIsThereAndRegistersNothing) {
    TempFolder root(L"install");
    const std::wstring dir = root.path();
    // Both files exist before the install; the package writes blocked.txt, which is held open
    // without sharing below.
    write_file(dir + L"\\earlier.txt", "earlier");
    write_file(dir + L"\\blocked.txt", "old");
    Recorder progress;
    std::wstring outcome;
    {
        // Held open without sharing, as a running program holds its file.
        const base::UniqueHandle held(
            CreateFileW((dir + L"\\blocked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(bool(held));
        outcome = install_procedure_from(package_url(L"blocked.zip"), dir, true, progress.callback);
    }
    EXPECT_EQ(L"fo: ", outcome.substr(0, 4)) << std::string(outcome.begin(), outcome.end());
    const std::wstring sharing_violation = L":system:32";
    // The min keeps substr in range when the outcome is shorter than the suffix; 32 is the Windows
    // sharing-violation code, as the variable's name says.
    EXPECT_EQ(sharing_violation, outcome.substr(outcome.size() - std::min(outcome.size(), sharing_violation.size())));
    expect_not_registered(dir);
    EXPECT_EQ("earlier", read_bytes(dir + L"\\earlier.txt"));
    EXPECT_EQ("old", read_bytes(dir + L"\\blocked.txt"));
    // first.txt may not have been written before the error; if it was, it must be complete.
    if (exists(dir + L"\\first.txt")) {
        EXPECT_EQ("first", read_bytes(dir + L"\\first.txt"));
    }
}

// Every package that the signature check refuses (make_packages.py lists them with their
// identifier and code): the coded text, and nothing decoded, written or registered.
TEST_F(InstallProcedure, APackageThatIsNotThePublishersIsRefusedAndNothingIsWritten) {
    if (UNSIGNED_PACKAGES) GTEST_SKIP() << "a VELKARION_UNSIGNED_PACKAGES build checks no signature";
    // refused.txt holds a package name, an identifier and a code for each case, separated by white
    // space.
    std::istringstream refused(read_bytes(from_unix(build_dir() + "/tests/app/install_procedure/server/files/refused.txt")));
    int cases = 0;
    for (std::string name, identifier; refused >> name >> identifier;) {
        int value = 0;
        refused >> value;
        ++cases;
        TempFolder root(L"install");
        const std::wstring dir = root.path() + L"\\Velkarion";
        Recorder progress;
        const std::wstring outcome =
            install_procedure_from(package_url(std::wstring(name.begin(), name.end())), dir, true, progress.callback);
        const std::wstring expected = describe_exception(std::make_exception_ptr(boost::system::system_error(
            boost::system::error_code(value, boost::system::system_category()), identifier)));
        EXPECT_EQ(expected, outcome) << name;
        EXPECT_FALSE(exists(dir)) << name << ": the install directory was made";
        expect_not_registered(dir);
        // Only for "pkg." identifiers: exactly one 80, the download's last report, means reading
        // never began.
        if (identifier.compare(0, 4, "pkg.") == 0) {
            // The download's last report is 80 and reading the first entry reports 80 again:
            // nothing was read.
            EXPECT_EQ(1, std::count(progress.values.begin(), progress.values.end(), 80)) << name;
        }
        EXPECT_EQ(progress.values.end(), std::find(progress.values.begin(), progress.values.end(), 92)) << name;
    }
    // All ten listed cases must have run; fewer means refused.txt is missing or short.
    EXPECT_EQ(10, cases) << "refused.txt lists the refused packages (install_packages needs VELKARION_TEST_SIGNING_KEY)";
}

TEST_F(InstallProcedure, DirectoryThatIsNotAbsoluteIsRefusedBeforeDownloading) {
    // Empty, relative, drive-relative and root-relative paths are all refused before any progress
    // is reported.
    for (const wchar_t* dir : {L"", L"Velkarion", L"games\\Velkarion", L"C:Velkarion", L"\\Velkarion"}) {
        Recorder progress;
        EXPECT_EQ(L"Install directory is not an absolute path",
                  install_procedure_from(package_url(L"refused.zip"), dir, true, progress.callback));
        EXPECT_TRUE(progress.values.empty());
    }
    EXPECT_TRUE(test_support::uninstall_key_values().empty());
    // The server logs a request before answering it: once the marker is answered, an
    // earlier request for the refused package would be in the log.
    EXPECT_EQ("/ok?marker", download_package_from(L"http://" + server_host() + L"/ok?marker", [](int) { return true; }));
    const std::string log = read_bytes(from_unix(build_dir() + "/tests/app/install_procedure/server/requests.log"));
    EXPECT_NE(std::string::npos, log.find("/ok?marker"));
    EXPECT_EQ(std::string::npos, log.find("refused.zip"));
}

}  // namespace
