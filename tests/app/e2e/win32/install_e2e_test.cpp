// The install page of the real exe, driven with mouse and keyboard input.
#include "tests/app/e2e/win32/e2e.h"

#include "installer/base/config/product.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The title, the default directory, drive C's free-space label and a visible install button must
// all be there on the first start, before any input is sent.
TEST_F(EndToEnd, FirstStartShowsTheDefaultDirectoryAndFreeSpace) {
    auto installer = start();
    ASSERT_TRUE(installer->main_window());
    wchar_t title[128] = {};
    GetWindowTextW(installer->main_window(), title, 128);
    EXPECT_EQ(std::wstring(title), L"Velkarion Launcher installation");
    EXPECT_EQ(installer->text(install_page_, L"path"), DEFAULT_DIR);
    EXPECT_EQ(installer->text(install_page_, L"disk_size"), free_space_label(L"C:\\"));
    EXPECT_TRUE(installer->visible(install_page_, L"install"));
    // The progress bar may exist on the page, but this fails only when it shows while the path box
    // is hidden, which would mean the page opened in its running state.
    EXPECT_FALSE(installer->visible(install_page_, L"progress") && !installer->visible(install_page_, L"path"));
    // A screen reader in a process of its own hears the picture buttons by what they do.
    step("read the controls through the accessibility interface");
    // The accessibility calls need COM on this thread, so it is set up before the loop and
    // released after all four names have been read.
    CoInitialize(nullptr);
    // Each pair is a control's name on the page and the name a screen reader must hear for it; on
    // a mismatch the control's name is printed, so the wrong one is known.
    for (const auto& heard : {std::make_pair(L"install", L"Install"), std::make_pair(L"exit", L"Close"),
                              std::make_pair(L"eula", L"I have agreed to the project rules"),
                              std::make_pair(L"path", L"Install path")}) {
        EXPECT_EQ(heard.second, driver::accessible_name(installer->control(install_page_, heard.first)))
            << narrow(heard.first);
    }
    CoUninitialize();
    step("click exit");
    ASSERT_TRUE(installer->click(install_page_, L"exit"));
    // The exit button must end the process on its own within ten seconds, with nothing installed
    // to wait for.
    expect_clean_exit(*installer, seconds(10));
}

TEST_F(EndToEnd, InstallWritesEverythingStartsTheLauncherAndCloses) {
    auto installer = start();
    step("click install");
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    // No further input is sent: the installer has to finish and exit by itself, and the directory
    // gets the desktop shortcut as well (true), unlike the unchecked case further down.
    expect_clean_exit(*installer);
    expect_installed(DEFAULT_DIR, true);
    step("wait for the launcher's record of its start");
    std::string record;
    // The record is read again on each poll and kept once it is not empty, so the checks below
    // search the last text read; it is still empty if the launcher wrote nothing within 15
    // seconds.
    EXPECT_TRUE(driver::wait_for([&] { return !(record = launcher_record(DEFAULT_DIR)).empty(); }, seconds(15)));
    // The trailing newline makes the match exact: a deeper directory such as C:\Games\X\sub would
    // not pass.
    EXPECT_NE(record.find("current directory: C:\\Games\\Velkarion\n"), std::string::npos) << record;
    expect_started_by_the_shell(record);
}

// The connection reset halfway through the package: the rest is asked for with a range,
// and the install goes on as if nothing had happened.
TEST_F(EndToEnd, AConnectionResetHalfwayIsContinuedAndEveryFileIsRight) {
    serve("reset-once 0.5 " + std::to_string(GetTickCount()));
    // Requests are counted from here, so only the installer's own requests are compared below: 2
    // means the first request and one more for the part after the reset.
    const int before = requests();
    auto installer = start();
    step("click install");
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    expect_clean_exit(*installer);
    expect_installed(DEFAULT_DIR, true);
    EXPECT_EQ(requests(), before + 2) << "the whole package, then its rest";
    std::string record;
    EXPECT_TRUE(driver::wait_for([&] { return !(record = launcher_record(DEFAULT_DIR)).empty(); }, seconds(15)));
}

TEST_F(EndToEnd, InstallWithoutDesktopShortcutIntoATypedDirectoryWithSpaces) {
    auto installer = start();
    step("uncheck the desktop shortcut, type another directory");
    // One click turns the shortcut box off, which is why the install is checked with false below.
    ASSERT_TRUE(installer->click(install_page_, L"shortcut"));
    const std::wstring dir = L"C:\\Other Games\\Velkarion";
    ASSERT_TRUE(installer->type_into(install_page_, L"path", dir));
    EXPECT_EQ(installer->text(install_page_, L"path"), dir);
    step("click install");
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    expect_clean_exit(*installer);
    expect_installed(dir, false);
    std::string record;
    EXPECT_TRUE(driver::wait_for([&] { return !(record = launcher_record(dir)).empty(); }, seconds(15)));
    EXPECT_NE(record.find("current directory: C:\\Other Games\\Velkarion\n"), std::string::npos) << record;
    // The launcher's path arrives quoted, so the space in "Other Games" does not split its command
    // line.
    EXPECT_NE(record.find("command line: \"C:\\Other Games\\Velkarion\\launcher\\Launcher.exe\"\n"), std::string::npos)
        << record;
    expect_started_by_the_shell(record);
}

// No mouse button at all: keys from the X server, as from a keyboard. Without a window
// manager the X server gives them to the window under the pointer, so the pointer rests
// on the page's background first (a move, no click); a desktop's window manager would
// give them to the window it started active.
TEST_F(EndToEnd, AKeyboardOnlyInstallIntoATypedFolderStartsTheLauncher) {
    auto installer = start();
    RECT r = {};
    GetWindowRect(installer->main_window(), &r);
    // The offsets are measured from the window's outer rectangle, title bar included, to a spot on
    // the page's background; moving the page's controls can put a control there.
    ASSERT_TRUE(driver::xdotool(L"mousemove " + std::to_wstring(r.left + 600) + L" " + std::to_wstring(r.top + 150)));
    const std::wstring dir = L"C:\\Games\\Keyboard";
    step("Tab to the path box and type a folder");
    ASSERT_TRUE(driver::xdotool(L"key Tab"));
    // Typed at 40 ms a key; the wait below polls until the path box holds exactly the folder, and
    // prints what it holds if it never does.
    ASSERT_TRUE(driver::xdotool(L"type --delay 40 'C:\\Games\\Keyboard'"));
    EXPECT_TRUE(driver::wait_for([&] { return installer->text(install_page_, L"path") == dir; }, seconds(10)))
        << narrow(installer->text(install_page_, L"path"));
    step("Tab past the folder button, both boxes and the rules link to install, then Enter");
    // The five Tabs depend on the page's tab order: a control added or moved before the install
    // button changes which control Return presses.
    ASSERT_TRUE(driver::xdotool(L"key --delay 100 Tab Tab Tab Tab Tab Return"));
    expect_clean_exit(*installer);
    expect_installed(dir, true);
    std::string record;
    EXPECT_TRUE(driver::wait_for([&] { return !(record = launcher_record(dir)).empty(); }, seconds(15)));
    EXPECT_NE(record.find("current directory: C:\\Games\\Keyboard\n"), std::string::npos) << record;
}

TEST_F(EndToEnd, NotFoundReportsTheStatusAndInstallsNothing) {
    // The server answers 404: the status reaches the message box, OK closes the installer, and
    // neither the uninstall key nor uninstall.exe is left behind.
    serve("status 404");
    auto installer = start();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    EXPECT_EQ(answer_dialog(*installer, L"OK"), L"Install error:\r\n\r\nHTTP error: 404");
    expect_clean_exit(*installer, seconds(10));
    EXPECT_FALSE(uninstall_key_exists());
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\uninstall.exe"));
}

TEST_F(EndToEnd, DryRunSimulatesAndDownloadsNothing) {
    auto installer = start(L"--dry-run");
    const int before = requests();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    // After the click the install button and path box are hidden and the progress bar shows,
    // although nothing is downloaded.
    EXPECT_FALSE(installer->visible(install_page_, L"install"));
    EXPECT_FALSE(installer->visible(install_page_, L"path"));
    EXPECT_TRUE(installer->visible(install_page_, L"progress"));
    EXPECT_EQ(answer_dialog(*installer, L"OK", seconds(20)), L"Install error:\r\n\r\ndry run");
    expect_clean_exit(*installer, seconds(10));
    // The unchanged count shows the dry run made no request, and the directory was never created.
    EXPECT_EQ(requests(), before);
    EXPECT_FALSE(uninstall_key_exists());
    EXPECT_FALSE(exists(DEFAULT_DIR));
}

TEST_F(EndToEnd, AltF4ClosesWhenIdleAndCancelsASlowDownloadQuietly) {
    {
        auto idle = start();
        step("Alt+F4 on the idle page");
        idle->press_alt_f4();
        expect_clean_exit(*idle, seconds(10));
    }
    // At a thirtieth of the package per step the download would run about thirty seconds, far
    // longer than the 1.5 s before Alt+F4.
    serve("slow " + std::to_string(package_size() / 30));  // half a minute unless cancelled
    auto installer = start();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    Sleep(1500);
    step("Alt+F4 during the download");
    installer->press_alt_f4();
    expect_clean_exit(*installer, seconds(15));
    EXPECT_FALSE(uninstall_key_exists());
    // An empty launcher record shows the cancelled install never reached starting the launcher.
    EXPECT_TRUE(launcher_record(DEFAULT_DIR).empty());
}

// Without a length the download shows no progress, and a close request must still end it.
TEST_F(EndToEnd, AltF4StopsADownloadWithoutLengthQuietly) {
    serve("trickle " + std::to_string(package_size() / 60));  // a minute unless stopped
    auto installer = start();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    Sleep(1500);
    step("Alt+F4 during the download without length");
    installer->press_alt_f4();
    expect_clean_exit(*installer, seconds(15));
    EXPECT_FALSE(uninstall_key_exists());
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\uninstall.exe"));
}

TEST_F(EndToEnd, ExitDuringAnInstallClosesAtOnceAndTheInstallCompletesUnseen) {
    // An eighth of the package per step: about eight seconds, so the install is still downloading
    // when exit is clicked 0.8 s in.
    serve("slow " + std::to_string(package_size() / 8));  // about 8 s: still running when the window is gone
    auto installer = start();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    Sleep(800);
    step("click exit during the download");
    ASSERT_TRUE(installer->click(install_page_, L"exit"));
    HWND window = installer->main_window();
    // The window has to be gone within three seconds while the process keeps running, as the next
    // check shows.
    EXPECT_TRUE(driver::wait_for([window] { return !IsWindow(window); }, seconds(3)));
    EXPECT_TRUE(installer->running()) << "ended before the install completed";
    expect_clean_exit(*installer);
    expect_installed(DEFAULT_DIR, true);
    // Two seconds give a launcher time to write its record; an empty record afterwards means the
    // install finished without starting it.
    Sleep(2000);
    EXPECT_TRUE(launcher_record(DEFAULT_DIR).empty()) << "the launcher was started";
}

TEST_F(EndToEnd, RulesBoxLinksFolderPickerAndTypedPaths) {
    HttpsHandler browser(work_);
    ASSERT_TRUE(browser.registered());
    auto installer = start();
    step("uncheck and check the rules box");
    // Unchecking the rules box hides the install button, and checking it again brings it back.
    ASSERT_TRUE(installer->click(install_page_, L"eula"));
    EXPECT_FALSE(installer->visible(install_page_, L"install"));
    ASSERT_TRUE(installer->click(install_page_, L"eula"));
    EXPECT_TRUE(installer->visible(install_page_, L"install"));

    // Each link's page opens in the browser the desktop shell starts.
    const std::pair<const wchar_t*, std::wstring> links[] = {{L"eula_link", EULA_URL}, {L"logo", HOME_URL}};
    for (const auto& link : links) {
        step("click " + narrow(link.first));
        ASSERT_TRUE(installer->click(install_page_, link.first));
        const std::string record = browser.wait_for_record(seconds(15));
        // The expected command line is the handler's path in quotes followed by the link's address
        // in quotes.
        EXPECT_NE(record.find("command line: \"" + narrow(browser.handler()) + "\" \"" + narrow(link.second) + "\"\n"),
                  std::string::npos)
            << record;
        expect_started_by_the_shell(record);
    }

    step("open the folder picker and cancel it");
    ASSERT_TRUE(installer->click(install_page_, L"browse"));
    HWND picker = installer->wait_dialog(seconds(10));
    ASSERT_TRUE(picker);
    EXPECT_TRUE(driver::click_dialog_button(picker, L"Cancel"));
    EXPECT_TRUE(driver::wait_for([picker] { return !IsWindow(picker); }, seconds(5)));
    // Cancelling the picker leaves the path box at the default directory.
    EXPECT_EQ(installer->text(install_page_, L"path"), DEFAULT_DIR);

    step("type a path on drive Z:");
    ASSERT_TRUE(installer->type_into(install_page_, L"path", L"Z:\\tmp\\Velkarion"));
    // A path on Z: switches the label to Z:'s free space.
    EXPECT_EQ(installer->text(install_page_, L"disk_size"), free_space_label(L"Z:\\"));
    step("a UNC path keeps the label");
    ASSERT_TRUE(installer->type_into(install_page_, L"path", L"\\\\server\\share"));
    // A UNC path has no drive letter, so the label still shows Z:'s free space from the path typed
    // before it.
    EXPECT_EQ(installer->text(install_page_, L"disk_size"), free_space_label(L"Z:\\"));
    ASSERT_TRUE(installer->click(install_page_, L"exit"));
    expect_clean_exit(*installer, seconds(10));
}

TEST_F(EndToEnd, LowSpaceDriveAsksFirstAndNoKeepsThePage) {
    // The test runs only when the small drive T: exists.
    if (!exists(L"T:\\")) GTEST_SKIP() << "no small drive T: (tmpfs could not be mounted)";
    auto installer = start();
    const std::wstring dir = L"T:\\Velkarion";
    ASSERT_TRUE(installer->type_into(install_page_, L"path", dir));
    // On the small drive the label reads 5 Gb required and 0 Gb available.
    EXPECT_EQ(installer->text(install_page_, L"disk_size"), L"Required 5 Gb, available 0 Gb");
    const int before = requests();
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    // Answering No keeps the page with its inputs and sends no request; the second click, answered
    // Yes, installs even so.
    EXPECT_EQ(answer_dialog(*installer, L"No"), L"Not enough disk space.\r\nProceed with the installation?");
    EXPECT_TRUE(installer->visible(install_page_, L"install"));
    EXPECT_TRUE(installer->visible(install_page_, L"path"));
    EXPECT_EQ(requests(), before);
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    answer_dialog(*installer, L"Yes");
    expect_clean_exit(*installer);
    expect_installed(dir, true);
}

}  // namespace

namespace {

// The drive fills while files are written: the write error is shown, what was written
// stays, and nothing is registered.
TEST_F(EndToEnd, DriveFilledDuringWritingReportsTheWriteErrorAndKeepsWhatWasWritten) {
    if (!exists(L"U:\\")) GTEST_SKIP() << "no tiny drive U: (tmpfs could not be mounted)";
    auto installer = start();
    const std::wstring dir = L"U:\\Velkarion";
    ASSERT_TRUE(installer->type_into(install_page_, L"path", dir));
    ASSERT_TRUE(installer->click(install_page_, L"install"));
    // The first box is the low-space question, as on T:, answered Yes; the second is the install
    // error, closed with OK.
    answer_dialog(*installer, L"Yes");
    const std::wstring text = answer_dialog(*installer, L"OK");
    // 22 characters: "Install error:" is 14, the two line breaks make 18, and "fw: " brings it to
    // 22.
    EXPECT_EQ(text.substr(0, 22), L"Install error:\r\n\r\nfw: ");
    // 112 is the Windows system error code for a full disk.
    EXPECT_NE(text.find(L":system:112"), std::wstring::npos) << testing::PrintToString(text);
    expect_clean_exit(*installer, seconds(10));
    // The launcher is the entry that cannot fit; its partly written file is kept.
    EXPECT_TRUE(exists(dir + L"\\launcher\\Launcher.exe"));
    EXPECT_FALSE(uninstall_key_exists());
    EXPECT_FALSE(exists(dir + L"\\uninstall.exe"));
}

}  // namespace
