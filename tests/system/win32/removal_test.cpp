/*
 * Runs the removal functions against real folders under Windows or Wine and checks what each
 * leaves behind. remove_tree is driven through remove_with_progress, which collects every value
 * passed to the progress callback. The tests compare those values with the process-wide
 * deleted_file_count, read just before each call. The link tests use folders that a CTest fixture
 * named in VELK_LINK_FIXTURE prepares as Unix symbolic links, and reach them through from_unix.
 * Other tests check that remove_installation removes the tree, the desktop shortcut and the
 * uninstall key, and check the cmd command line and the script that self-removal writes to the
 * temp folder.
 */
#include "installer/system/removal.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "installer/base/config/product.h"
#include "installer/system/registration.h"
#include "installer/system/self_delete_script.h"
#include "installer/system/shortcuts.h"
#include "installer/system/win32/handles.h"
#include "tests/support/win32/temp_folder.h"
#include "tests/support/win32/uninstall_key.h"

namespace {

// Collects the progress values in call order; the vector stays empty when remove_tree never calls
// back.
std::vector<double> remove_with_progress(const std::wstring& folder) {
    std::vector<double> values;
    remove_tree(folder, [&](double v) { values.push_back(v); });
    return values;
}

// Maps a Unix path onto Wine's Z: drive with backslashes, e.g. "/tmp/fx" becomes "Z:\tmp\fx". Each
// byte is widened on its own, so only ASCII paths come through unchanged.
std::wstring from_unix(const char* path) {
    std::wstring out = L"Z:";
    for (const char* p = path; *p; ++p) out.push_back(*p == '/' ? L'\\' : wchar_t(*p));
    return out;
}

}  // namespace

TEST(RemoveTree, FilesAndFoldersWithProgressPerFile) {
    TempFolder root(L"tree");
    const std::wstring launcher = root.path() + L"\\launcher";
    CreateDirectoryW(launcher.c_str(), nullptr);
    CreateDirectoryW((launcher + L"\\data").c_str(), nullptr);
    CreateDirectoryW((launcher + L"\\data\\deep").c_str(), nullptr);
    write_file(launcher + L"\\Launcher.exe", "x");
    write_file(launcher + L"\\data\\a.bin", "a");
    write_file(launcher + L"\\data\\deep\\b.bin", "b");
    // deleted_file_count keeps counting across tests in this process, so the expected values start
    // from whatever it holds now.
    const std::int32_t before = deleted_file_count;
    // The trailing backslash checks that a folder given with a separator is removed as well.
    const auto values = remove_with_progress(launcher + L"\\");
    ASSERT_EQ(3u, values.size());
    // Each deleted file raises the counter by one and reports count / 10000: with before = 5 the
    // three values are 0.0006, 0.0007 and 0.0008.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ((before + 1 + int(i)) / 10000.0, values[i]);
    EXPECT_FALSE(exists(launcher));
    // Only the given folder goes; its parent stays.
    EXPECT_TRUE(exists(root.path()));
}

TEST(RemoveTree, ReadOnlyFileStaysWithItsFolders) {
    TempFolder root(L"readonly");
    const std::wstring launcher = root.path() + L"\\launcher";
    CreateDirectoryW(launcher.c_str(), nullptr);
    CreateDirectoryW((launcher + L"\\keep").c_str(), nullptr);
    CreateDirectoryW((launcher + L"\\gone").c_str(), nullptr);
    write_file(launcher + L"\\keep\\ro.txt", "r");
    write_file(launcher + L"\\gone\\rw.txt", "w");
    SetFileAttributesW((launcher + L"\\keep\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // Two progress values are expected even though the read-only file is not removed. That file,
    // its folder and the launcher folder above it stay, while the writable file's folder goes.
    EXPECT_EQ(2u, remove_with_progress(launcher).size());
    EXPECT_TRUE(exists(launcher + L"\\keep\\ro.txt"));
    EXPECT_FALSE(exists(launcher + L"\\gone"));
}

TEST(RemoveTree, MissingFolderDoesNothing) {
    TempFolder root(L"missing");
    // A folder that was never created gives no progress call at all.
    EXPECT_TRUE(remove_with_progress(root.path() + L"\\launcher").empty());
}

TEST(RemoveTree, ProgressFullAtTenThousandthOf25000Files) {
    TempFolder root(L"many");
    const std::wstring launcher = root.path() + L"\\launcher";
    CreateDirectoryW(launcher.c_str(), nullptr);
    for (int d = 0; d < 25; ++d) {
        const std::wstring sub = launcher + L"\\" + std::to_wstring(d);
        CreateDirectoryW(sub.c_str(), nullptr);
        for (int f = 0; f < 1000; ++f) write_file(sub + L"\\" + std::to_wstring(f), "");
    }
    const std::int32_t before = deleted_file_count;
    const auto values = remove_with_progress(launcher);
    ASSERT_EQ(25000u, values.size());
    EXPECT_EQ(before + 25000, deleted_file_count);
    // The counter runs on from earlier removals in this process: the bar fills at count 10000.
    const std::size_t full_at = 10000 - std::size_t(before) - 1;
    // If earlier removals in this process already took the counter to 10000, there is no crossing
    // within this run to check.
    if (before < 10000) {
        EXPECT_LT(values[full_at - 1], 1.0);
        EXPECT_DOUBLE_EQ(1.0, values[full_at]);
    }
    EXPECT_FALSE(exists(launcher));
}

// The fixture made a Unix symbolic link "launcher/outside-link" to a folder beside the
// launcher folder; Wine shows it as a reparse point.
TEST(RemoveTree, LinkIsNotFollowed) {
    const char* fixture = std::getenv("VELK_LINK_FIXTURE");
    // Without the fixture's folders the test fails here rather than passing with nothing to check.
    ASSERT_NE(fixture, nullptr) << "VELK_LINK_FIXTURE not set (CTest fixture system_links)";
    const std::wstring base = from_unix(fixture);
    const DWORD link_attributes = GetFileAttributesW((base + L"\\launcher\\outside-link").c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, link_attributes);
    // These checks confirm that the link really is a reparse point, so the existence checks below
    // test link handling and not a plain folder.
    ASSERT_TRUE(link_attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // A null callback is accepted. The files behind the link must survive, including those in its
    // subfolders.
    remove_tree(base + L"\\launcher", nullptr);
    EXPECT_FALSE(exists(base + L"\\launcher\\own.txt"));
    EXPECT_TRUE(exists(base + L"\\outside\\keep.txt"));
    EXPECT_TRUE(exists(base + L"\\outside\\sub\\keep2.txt"));
}

namespace {

// A junction made the way the system's own tools make one: a mount-point reparse point
// set on an empty folder. Returns the error of the failing call, 0 on success.
DWORD make_junction(const std::wstring& junction, const std::wstring& target) {
    // The junction starts as an empty folder, which is what the mount-point reparse point is set
    // on.
    if (!CreateDirectoryW(junction.c_str(), nullptr)) return GetLastError();
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. FILE_FLAG_OPEN_REPARSE_POINT
    // opens the folder itself, not what a reparse point on it leads to.
    const base::UniqueHandle folder(CreateFileW(junction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return GetLastError();
    // The substitute name is the NT form of the target; the print name is the target as given.
    const std::wstring substitute = L"\\??\\" + target;
    // Mount-point layout: tag, data length, reserved, then four name offsets/lengths and
    // the two names, each with its terminating zero.
    std::vector<BYTE> buffer(8 + 8 + (substitute.size() + target.size() + 2) * 2);
    // Writes a 16-bit value little-endian. The vector starts zeroed, so the reserved field at
    // offset 6 needs no write.
    auto put16 = [&](std::size_t at, std::size_t value) {
        buffer[at] = BYTE(value & 0xff);
        buffer[at + 1] = BYTE(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    // The data length leaves out the 8-byte header: 36 in the example above.
    put16(4, buffer.size() - 8);
    put16(8, 0);
    // Name lengths leave out the terminating zero, while the print name's offset skips it. In the
    // example the substitute is at 0 with 16 bytes and the print name at 18 with 8 bytes.
    put16(10, substitute.size() * 2);
    put16(12, (substitute.size() + 1) * 2);
    put16(14, target.size() * 2);
    std::memcpy(&buffer[16], substitute.c_str(), (substitute.size() + 1) * 2);
    std::memcpy(&buffer[16 + (substitute.size() + 1) * 2], target.c_str(), (target.size() + 1) * 2);
    DWORD returned = 0;
    if (!DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), DWORD(buffer.size()), nullptr, 0,
                         &returned, nullptr))
        return GetLastError();
    return 0;
}

}  // namespace

// Links made through the Windows API, where Wine supports making them.
TEST(RemoveTree, JunctionAndSymbolicLinkMadeByTheSystemAreNotFollowed) {
    TempFolder root(L"api links");
    const std::wstring outside = root.path() + L"\\outside";
    const std::wstring launcher = root.path() + L"\\launcher";
    CreateDirectoryW(outside.c_str(), nullptr);
    CreateDirectoryW(launcher.c_str(), nullptr);
    write_file(outside + L"\\keep.txt", "k");
    write_file(launcher + L"\\own.txt", "o");
    // Each link is attempted and any failure is only recorded, so the removal below runs on
    // whichever links exist.
    const DWORD junction_error = make_junction(launcher + L"\\junction", outside);
    const bool symlink_made =
        CreateSymbolicLinkW((launcher + L"\\symlink").c_str(), outside.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
    // GetLastError is read straight after the failing call, before any other call can overwrite
    // it.
    const DWORD symlink_error = symlink_made ? 0 : GetLastError();
    if (symlink_made) {
        EXPECT_TRUE(GetFileAttributesW((launcher + L"\\symlink").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    if (junction_error == 0) {
        EXPECT_TRUE(GetFileAttributesW((launcher + L"\\junction").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    }
    // The outside file and the launcher's own file are checked before any skip, so these checks
    // run even when neither link could be made.
    remove_tree(launcher, nullptr);
    EXPECT_TRUE(exists(outside + L"\\keep.txt"));
    EXPECT_FALSE(exists(launcher + L"\\own.txt"));
    // The test is skipped only when both links failed; a single missing kind is just reported on
    // standard output.
    if (junction_error != 0 && symlink_error != 0) {
        GTEST_SKIP() << "this Wine makes neither junctions (error " << junction_error << ") nor symbolic links (error "
                     << symlink_error << ")";
    }
    if (junction_error != 0) std::cout << "junction not made here, error " << junction_error << "\n";
    if (symlink_error != 0) std::cout << "symbolic link not made here, error " << symlink_error << "\n";
    // With at least one link present, the whole launcher folder must go, links included.
    EXPECT_FALSE(exists(launcher));
}

TEST(RemoveInstallation, RemovesTreeShortcutAndKeyKeepsUninstaller) {
    const PrivateDesktop desktop;
    // Confirms that the shortcut path points into the private desktop before any shortcut is made
    // there.
    ASSERT_EQ(desktop.path() + L"\\" + DESKTOP_SHORTCUT_NAME, desktop_shortcut_path());
    TempFolder root(L"install");
    const std::wstring dir = root.path() + L"\\";
    CreateDirectoryW((dir + L"launcher").c_str(), nullptr);
    write_file(dir + L"launcher\\Launcher.exe", "x");
    write_file(dir + L"uninstall.exe", "u");
    register_uninstall(dir);
    create_shortcut(root.path(), desktop_shortcut_path());
    ASSERT_TRUE(exists(desktop_shortcut_path()));
    // Given the launcher folder, remove_installation must take away that folder, the desktop
    // shortcut and the uninstall key, but not uninstall.exe in the folder above.
    remove_installation(dir + L"launcher", nullptr);
    EXPECT_FALSE(exists(dir + L"launcher"));
    EXPECT_FALSE(exists(desktop_shortcut_path()));
    EXPECT_FALSE(test_support::uninstall_key_exists());
    EXPECT_TRUE(exists(dir + L"uninstall.exe"));
}

// The install folder, or the folder above it, replaced by a link (the fixture's Unix
// symbolic links): the uninstall empties nothing it leads to and still takes the entry
// away. What a real Windows machine adds: junctions made by a standard user, and the
// check and the deletion on one handle, which Wine's links do not exercise.
TEST(RemoveInstallation, InstallFolderOrAFolderAboveThatIsALinkIsNotEmptied) {
    const char* fixture = std::getenv("VELK_LINK_FIXTURE");
    ASSERT_NE(nullptr, fixture) << "VELK_LINK_FIXTURE not set";
    const std::wstring base = from_unix(fixture);
    const PrivateDesktop desktop;
    // In the first case the install folder itself is the link; in the second a folder above it is.
    struct Case {
        const wchar_t* install_dir;
        const wchar_t* link;
    };
    for (const Case& c : {Case{L"\\linked-install\\", L"\\linked-install"},
                          Case{L"\\linked-parent\\Velkarion\\", L"\\linked-parent"}}) {
        const std::wstring dir = base + c.install_dir;
        // Narrows the path character by character for the failure trace.
        SCOPED_TRACE(std::string(dir.begin(), dir.end()));
        ASSERT_TRUE(GetFileAttributesW((base + c.link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
        register_uninstall(dir);
        ASSERT_TRUE(test_support::uninstall_key_exists());
        // canary.txt behind the link must survive, while the uninstall key is still removed.
        remove_installation(dir + L"launcher", nullptr);
        EXPECT_TRUE(exists(dir + L"launcher\\canary.txt"));
        EXPECT_FALSE(test_support::uninstall_key_exists());
    }
}

TEST(SelfRemove, CommandLineQuotesBothPathsForCmd) {
    // cmd strips the outer pair of quotes after /c, so the two quoted paths, both containing
    // spaces, are wrapped in one more pair.
    EXPECT_EQ(L"\"C:\\windows\\system32\\cmd.exe\" /d /c \"\"C:\\Temp Dir\\s.bat\" \"C:\\My Games\\u.exe\"\"",
              self_delete_command_line(L"C:\\windows\\system32\\cmd.exe", L"C:\\Temp Dir\\s.bat",
                                       L"C:\\My Games\\u.exe"));
}

TEST(SelfRemove, ScriptDeletesProgramAndFolder) {
    TempFolder root(L"self remove");
    const std::wstring folder = root.path() + L"\\launcher dir";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring program = folder + L"\\prog.exe";
    write_file(program, "p");
    self_remove_for(program, root.path());  // not its folder: nothing happens
    EXPECT_TRUE(exists(program));
    // The same folder with a trailing backslash counts as the program's folder, so this time the
    // script is written and run.
    self_remove_for(program, folder + L"\\");
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // Up to 1024 bytes are read, more than the 217 the script holds, and the string is then cut to
    // the bytes actually read.
    std::string bytes(1024, '\0');
    // The share flags let the open succeed even while another handle to the script is still open.
    HANDLE script = CreateFileW((std::wstring(temp) + SELF_DELETE_SCRIPT_NAME).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    ReadFile(script, &bytes[0], 1024, &got, nullptr);
    CloseHandle(script);
    bytes.resize(got);
    // The file must match the embedded script byte for byte.
    EXPECT_EQ(std::string(SELF_DELETE_SCRIPT, SELF_DELETE_SCRIPT_SIZE), bytes);
    EXPECT_EQ(217u, bytes.size());
    // The script runs on its own, so the folder is polled every 100 ms for up to 150 tries (15
    // seconds) before the final checks.
    for (int i = 0; i < 150 && exists(folder); ++i) Sleep(100);
    EXPECT_FALSE(exists(program));
    EXPECT_FALSE(exists(folder));
}
