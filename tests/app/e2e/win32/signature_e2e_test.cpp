// The real exe refuses a package that is not the publisher's, with the signature check's
// coded text in its message box, and installs nothing; the reinstall likewise writes nothing.
#include "tests/app/e2e/win32/e2e.h"

#include <boost/system/system_error.hpp>

#include "installer/base/config/package_keys.h"
#include "installer/base/errors.h"
#include "installer/package/signature_block.h"

namespace {

using std::chrono::seconds;

// "Install error:" and the outcome text of the coded error.
std::wstring install_error(const char* identifier, int value) {
    // The text is made with the same describe_exception the installer uses, from a system-category
    // error with the given code and identifier, so the tests follow any change in how coded errors
    // are worded.
    return L"Install error:\r\n\r\n" +
           describe_exception(std::make_exception_ptr(boost::system::system_error(
               boost::system::error_code(value, boost::system::system_category()), identifier)));
}

class Signature : public EndToEnd {
protected:
    void SetUp() override {
        // The skip comes before EndToEnd::SetUp, so a build that checks no signature starts none
        // of the fixture's work.
        if (UNSIGNED_PACKAGES) GTEST_SKIP() << "a VELKARION_UNSIGNED_PACKAGES build checks no signature";
        EndToEnd::SetUp();
        ASSERT_TRUE(exists(work_ + L"\\serve\\tampered.zip"))
            << "no tampered package: the fixture had no VELKARION_TEST_SIGNING_KEY";
    }

    // The named file is served instead of the package; after OK on the error box there must be no
    // install directory, no uninstall key and no desktop link.
    void expect_refused_install(const std::string& served, const std::wstring& text) {
        serve("file " + served);
        auto installer = start();
        step("click install");
        ASSERT_TRUE(installer->click(install_page_, L"install"));
        EXPECT_EQ(answer_dialog(*installer, L"OK"), text);
        expect_clean_exit(*installer, seconds(10));
        EXPECT_FALSE(exists(DEFAULT_DIR)) << "the install directory was made";
        EXPECT_FALSE(uninstall_key_exists());
        EXPECT_FALSE(exists(desktop_link_path()));
    }
};

TEST_F(Signature, APackageWithOneByteChangedIsRefusedAndNothingIsWritten) {
    expect_refused_install("tampered.zip", install_error("pkg.signature", package_signature::BAD_SIGNATURE));
}

TEST_F(Signature, AnUnsignedPackageIsRefusedAndNothingIsWritten) {
    expect_refused_install("unsigned.zip", install_error("pkg.signature.missing", package_signature::NO_SIGNATURE));
}

TEST_F(Signature, ReinstallOfATamperedPackageWritesNothing) {
    auto first = start();
    step("install the signed package");
    ASSERT_TRUE(first->click(install_page_, L"install"));
    expect_clean_exit(*first);
    ASSERT_TRUE(uninstall_key_exists());
    driver::wait_for([this] { return !launcher_record(DEFAULT_DIR).empty(); }, seconds(15));
    // Launchers are waited for and closed before the files are deleted; the deleted start record
    // lets a later launcher start be seen again.
    wait_for_launchers_to_close();
    const std::wstring record = DEFAULT_DIR + L"\\launcher\\launcher-started.txt";
    DeleteFileW(record.c_str());
    const std::wstring removed = DEFAULT_DIR + L"\\launcher\\data\\levels.dat";
    // levels.dat is removed on purpose: a reinstall that wrote any file would bring it back.
    ASSERT_TRUE(DeleteFileW(removed.c_str()));

    serve("file tampered.zip");
    auto installer = start();
    step("click reinstall");
    ASSERT_TRUE(installer->click(uninstall_page_, L"reinstall"));
    EXPECT_EQ(answer_dialog(*installer, L"OK"),
              install_error("pkg.signature", package_signature::BAD_SIGNATURE));
    expect_clean_exit(*installer, seconds(10));
    EXPECT_FALSE(exists(removed)) << "the reinstall wrote a file";
    EXPECT_TRUE(uninstall_key_exists());
    // One second lets a launcher write its start record, if the refused reinstall had started one.
    Sleep(1000);
    EXPECT_FALSE(exists(record)) << "the launcher was started";
}

}  // namespace
