// The uninstall page of the real exe after a real install.
#include "tests/app/e2e/win32/e2e.h"

namespace {

using std::chrono::seconds;

class AfterInstall : public EndToEnd {
protected:
    // Every test here begins from a finished default install, with launchers closed and the start
    // record deleted, so a record found later comes from a new launcher start.
    void SetUp() override {
        EndToEnd::SetUp();
        auto installer = start();
        ASSERT_TRUE(installer->click(install_page_, L"install"));
        expect_clean_exit(*installer);
        ASSERT_TRUE(uninstall_key_exists());
        driver::wait_for([this] { return !launcher_record(DEFAULT_DIR).empty(); }, seconds(15));
        wait_for_launchers_to_close();
        DeleteFileW((DEFAULT_DIR + L"\\launcher\\launcher-started.txt").c_str());
    }
};

TEST_F(AfterInstall, SecondStartUninstallsAndTheThirdOffersAnInstall) {
    auto installer = start();
    // The uninstall page shows the recorded location with its trailing backslash, while the
    // install page shows the directory without one.
    EXPECT_EQ(installer->text(uninstall_page_, L"path"), DEFAULT_DIR + L"\\");
    // The missing install-page edit is how the test knows the uninstall page opened.
    EXPECT_FALSE(installer->control(install_page_, L"path"));  // no edit: the uninstall page
    step("click uninstall");
    ASSERT_TRUE(installer->click(uninstall_page_, L"uninstall"));
    expect_clean_exit(*installer, seconds(30));
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\launcher"));
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\apps.ini"));
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\Launcher.lnk"));
    EXPECT_FALSE(exists(desktop_link_path()));
    EXPECT_FALSE(uninstall_key_exists());
    EXPECT_TRUE(exists(DEFAULT_DIR + L"\\uninstall.exe"));  // not run from the removed folder

    // After the uninstall nothing is recorded any more, so a third start opens the install page at
    // the default directory again.
    auto third = start();
    EXPECT_EQ(third->text(install_page_, L"path"), DEFAULT_DIR);
    ASSERT_TRUE(third->click(install_page_, L"exit"));
    expect_clean_exit(*third, seconds(10));
}

TEST_F(AfterInstall, ReinstallRestoresFilesAndStartsTheLauncher) {
    // The deleted file has to be restored by the reinstall; expect_installed checks the whole
    // install.
    const std::wstring removed = DEFAULT_DIR + L"\\launcher\\data\\levels.dat";
    ASSERT_TRUE(DeleteFileW(removed.c_str()));
    auto installer = start();
    step("click reinstall");
    ASSERT_TRUE(installer->click(uninstall_page_, L"reinstall"));
    EXPECT_FALSE(installer->visible(uninstall_page_, L"uninstall"));
    expect_clean_exit(*installer);
    expect_installed(DEFAULT_DIR, true);
    std::string record;
    EXPECT_TRUE(driver::wait_for([&] { return !(record = launcher_record(DEFAULT_DIR)).empty(); }, seconds(15)));
    EXPECT_NE(record.find("current directory: C:\\Games\\Velkarion"), std::string::npos) << record;
    // Started on the reinstall path's closing step, through the shell as after an install.
    expect_started_by_the_shell(record);
}

TEST_F(AfterInstall, DryRunUninstallKeepsTheLauncherFolderAndTheEntry) {
    // A dry run uninstall removes apps.ini and Launcher.lnk from the directory but keeps the
    // launcher folder, the uninstall key and the desktop link.
    auto installer = start(L"--dry-run");
    ASSERT_TRUE(installer->click(uninstall_page_, L"uninstall"));
    expect_clean_exit(*installer, seconds(30));
    EXPECT_TRUE(exists(DEFAULT_DIR + L"\\launcher\\Launcher.exe"));
    EXPECT_TRUE(uninstall_key_exists());
    EXPECT_TRUE(exists(desktop_link_path()));
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\apps.ini"));
    EXPECT_FALSE(exists(DEFAULT_DIR + L"\\Launcher.lnk"));
}

TEST_F(EndToEnd, InstallOptionOverridesARecordedLocation) {
    // The recorded location alone would open the uninstall page; --install must open the install
    // page at the default directory instead.
    record_location(L"C:\\Games\\Velkarion\\");
    auto forced = start(L"--install");
    EXPECT_EQ(forced->text(install_page_, L"path"), DEFAULT_DIR);
    ASSERT_TRUE(forced->click(install_page_, L"exit"));
    expect_clean_exit(*forced, seconds(10));

    auto uninstall = start(L"--Install");  // not the option: the uninstall page
    EXPECT_FALSE(uninstall->control(install_page_, L"path"));
    EXPECT_EQ(uninstall->text(uninstall_page_, L"path"), L"C:\\Games\\Velkarion\\");
    step("Alt+F4 on the idle uninstall page");
    uninstall->press_alt_f4();
    expect_clean_exit(*uninstall, seconds(10));

    // Esc closes the idle page as its close button does (X server keys, no click).
    auto escaped = start();
    RECT r = {};
    GetWindowRect(escaped->main_window(), &r);
    step("Esc on the idle uninstall page");
    // The pointer rests on the page's background so that, with no window manager, the X server
    // gives the Escape key to this window.
    ASSERT_TRUE(driver::xdotool(L"mousemove " + std::to_wstring(r.left + 600) + L" " + std::to_wstring(r.top + 150)));
    ASSERT_TRUE(driver::xdotool(L"key Escape"));
    expect_clean_exit(*escaped, seconds(10));
    // After Escape the recorded location is still there, so closing the page uninstalled nothing.
    EXPECT_EQ(uninstall_value(L"InstallLocation"), L"C:\\Games\\Velkarion\\");  // nothing was removed
}

}  // namespace
