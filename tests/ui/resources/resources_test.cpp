/*
 * Checks the resources compiled into the test executable itself: picture sizes and pixel formats
 * at three scales, the exact string table, the sprites the page builders point at, and the icon
 * group, manifest and version block. It also checks what a screen reader reads from the real
 * windows. Every test runs in the Resources fixture, whose SetUp creates a main window so GDI+ is
 * running before any picture is loaded. Pixels are read through gdiplus.dll functions that
 * pixel_api binds once. sprite and opaque_count turn a rectangle of a sheet into pixel lists that
 * can be compared.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cwchar>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "installer/base/config/product.h"
#include "installer/base/win32/system_library.h"
#include "installer/ui/main_window.h"
#include "installer/ui/pages.h"
#include "installer/ui/win32/image.h"
#include "tests/support/null_ui.h"
#include "tests/ui/win32/accessible_reader.h"
#include "tests/ui/win32/window_harness.h"

namespace {

// The module handle of the running executable, where the resources are looked up.
HMODULE self() { return GetModuleHandleW(nullptr); }

// The pixel reading the window never does, bound the way the window binds its own calls.
struct PixelApi {
    decltype(&Gdiplus::DllExports::GdipGetImageWidth) width = nullptr;
    decltype(&Gdiplus::DllExports::GdipGetImageHeight) height = nullptr;
    decltype(&Gdiplus::DllExports::GdipGetImagePixelFormat) format = nullptr;
    decltype(&Gdiplus::DllExports::GdipBitmapGetPixel) pixel = nullptr;
};

const PixelApi& pixel_api() {
    // Both statics live for the whole process, so the library stays loaded while the bound
    // pointers are in use, and the binding lambda runs only on the first call.
    static const base::SystemLibrary library(L"gdiplus.dll");
    static const PixelApi api = [] {
        PixelApi a;
        library.bind(a.width, "GdipGetImageWidth");
        library.bind(a.height, "GdipGetImageHeight");
        library.bind(a.format, "GdipGetImagePixelFormat");
        library.bind(a.pixel, "GdipBitmapGetPixel");
        return a;
    }();
    return api;
}

struct Size { UINT width, height; Gdiplus::PixelFormat format; };

Size size_of(const ui::Bitmap& b) {
    // The fields start at zero so a call that writes nothing leaves 0.
    Size s = {0, 0, 0};
    pixel_api().width(b.get(), &s.width);
    pixel_api().height(b.get(), &s.height);
    pixel_api().format(b.get(), &s.format);
    return s;
}

Gdiplus::ARGB pixel(const ui::Bitmap& b, int x, int y) {
    Gdiplus::ARGB c = 0;
    pixel_api().pixel(b.get(), x, y, &c);
    return c;
}

// The sprite of a picture as the control shows it: pixels outside the sheet count as empty.
std::vector<Gdiplus::ARGB> sprite(const ui::Bitmap& sheet, int x, int y, int w, int h) {
    std::vector<Gdiplus::ARGB> out;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) out.push_back(i < 0 || j < 0 ? 0 : pixel(sheet, i, j));
    return out;
}

int opaque_count(const std::vector<Gdiplus::ARGB>& pixels) {
    int n = 0;
    // A pixel counts when its alpha byte is over 0x80, so 0x80 itself is not opaque.
    for (auto c : pixels) n += (c >> 24) > 0x80;
    return n;
}

class Resources : public ::testing::Test {
protected:
    // The window factory starts GDI+ for the process.
    void SetUp() override { window_ = ui::create_main_window(); }
    std::shared_ptr<ui::AbstractUI> window_;
};

}  // namespace

TEST_F(Resources, PicturesHaveTheirSizesAndFormats) {
    // Each picture at 1x, 1.5x and 2x: the 1x size times the scale, rounded half up.
    const Gdiplus::PixelFormat rgb = PixelFormat24bppRGB, argb = PixelFormat32bppARGB;
    // Example: bg.png is 721 x 450 at 1x, and at 1.5x 721 * 1.5 = 1081.5 rounds up to 1082.
    const struct {
        const wchar_t* name;
        UINT width, height;
        Gdiplus::PixelFormat format;
    } pictures[] = {
        {L"bg.png", 721, 450, rgb},       {L"BG2.PNG", 721, 450, argb},      {L"set.png", 450, 200, argb},
        {L"bg_150.png", 1082, 675, rgb},  {L"bg2_150.png", 1082, 675, argb}, {L"set_150.png", 675, 300, argb},
        {L"bg_200.png", 1442, 900, rgb},  {L"bg2_200.png", 1442, 900, argb}, {L"set_200.png", 900, 400, argb},
    };
    // BG2.PNG in capitals is expected to load the same resource as the lower-case name.
    for (const auto& p : pictures) {
        Size s = size_of(ui::load_picture(self(), p.name));
        const std::string name(p.name, p.name + std::wcslen(p.name));
        EXPECT_EQ(p.width, s.width) << name;
        EXPECT_EQ(p.height, s.height) << name;
        EXPECT_EQ(p.format, s.format) << name;
    }
}

TEST_F(Resources, StringTableHoldsTheExactTexts) {
    const std::vector<std::pair<int, std::wstring>> texts = {
        {10001, L"Install path"},
        {10002, L"Velkarion Launcher installation"},
        {10003, L"Create a desktop shortcut"},
        {10004, L"Install error:\r\n\r\n"},
        {10005, L"Browse"},
        {10006, L"Required %d Gb, available %d Gb"},
        {10007, L"I have agreed to the"},
        {10008, L"project rules"},
        {10009, L"Not enough disk space.\r\nProceed with the installation?"},
        {10010, L"Downloading launcher"},
        {10011, L"Install"},
        {10012, L"Uninstall"},
        {10013, L"Reinstall"},
        {10014, L"Minimize"},
        {10015, L"Close"},
        {10016, L"Home page"},
        {10017, L"Progress"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.second, window_->load_string(t.first)) << t.first;
    // 10018 has no entry, so load_string gives an empty string. In the language check below, type
    // 6 is the string-table type, and tables are stored in blocks of 16: 10001 / 16 + 1 = 626 is
    // the block holding ids 10000 to 10015.
    EXPECT_EQ(L"", window_->load_string(10018));
    // The strings are English (United States), the language the loader looks up first.
    EXPECT_TRUE(FindResourceExW(self(), MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(10001 / 16 + 1),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)));
}

// Every picture both pages name, at every scale: the button and check states must show
// something, and a hover picture must differ from its normal one. The progress track of
// each background is the edit colour, so an empty bar reads as a track. At scale k a
// picture at 1x offset (x, y) is read at (x * k, y * k), so the pages' own offsets, scaled,
// must find the same sprites and tracks in the larger sheets.
TEST_F(Resources, SpritesAtThePagesOffsetsAreDrawnAndDistinct) {
    // Forwards load_string to the real window so the builders get the product's texts; every other
    // call goes to NullUI.
    struct Loaded : test_support::NullUI {
        ui::AbstractUI& real;
        explicit Loaded(ui::AbstractUI& r) : real(r) {}
        std::wstring load_string(int id) override { return real.load_string(id); }
    } strings(*window_);
    const struct {
        double k;
        const wchar_t* suffix;
    } scales[] = {{1, L""}, {1.5, L"_150"}, {2, L"_200"}};
    // Each scale reads the matching sheet and background, e.g. set_150.png and bg_150.png at 1.5.
    for (const auto& scale : scales) {
        // "set.png" at 1.5x is "set_150.png".
        auto resource = [&](std::wstring name) { return name.insert(name.rfind(L'.'), scale.suffix); };
        // Offsets are floored and sizes rounded up: at 1.5 the 11 x 11 exit button at (-1,15)
        // reads a 17 x 17 sprite from (-2,22).
        auto at = [&](int v) { return static_cast<int>(std::floor(v * scale.k)); };
        auto span = [&](int v) { return static_cast<int>(std::ceil(v * scale.k)); };
        ui::Bitmap sheet = ui::load_picture(self(), resource(L"set.png"));
        // Both builders run at every scale, each into a fresh PageDescription.
        for (auto build : {&build_install_page, &build_uninstall_page}) {
            ui::PageDescription page;
            build(page, strings);
            for (const auto& c : page.controls) {
                // Only buttons and checks have a normal and a hover picture to compare.
                if (c.type != L"button" && c.type != L"check") continue;
                const std::string where = std::string(c.name.begin(), c.name.end()) + " at " + std::to_string(scale.k);
                const auto& a = page.images.at(c.style[0]);
                const auto& b = page.images.at(c.style[1]);
                const int w = span(c.width), h = span(c.height);
                auto first = sprite(sheet, at(a.x), at(a.y), w, h);
                auto second = sprite(sheet, at(b.x), at(b.y), w, h);
                // More than a twentieth of the pixels must be opaque: for 17 x 17 = 289 that is
                // 289 / 20 = 14, so at least 15.
                EXPECT_GT(opaque_count(first), w * h / 20) << where;
                EXPECT_GT(opaque_count(second), w * h / 20) << where;
                // The normal and hover pictures must differ in at least one pixel.
                EXPECT_NE(first, second) << where;
            }
            // Loads the background the page names, with the scale suffix added to its file name.
            ui::Bitmap bg = ui::load_picture(self(), resource(page.images.at(page.background).resource));
            for (const auto& c : page.controls) {
                if (c.type != L"progress") continue;
                // Samples every 37th column across the bar on its middle row. The install bar at y
                // 244, height 17, is read on row 252, which is 504 at 2x.
                for (int x = c.x; x < c.x + c.width; x += 37)
                    EXPECT_EQ(0xFF3A3644u, pixel(bg, at(x), at(c.y + c.height / 2))) << x << " at " << scale.k;
            }
        }
    }
}

TEST_F(Resources, IconManifestAndVersion) {
    // The icon group lists the 17 images: (size, bits per pixel).
    HRSRC group = FindResourceW(self(), L"MAIN_ICON", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    ASSERT_TRUE(group);
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(self(), group)));
    ASSERT_TRUE(dir);
    // The group directory starts with a 6-byte header whose image count sits at offset 4, followed
    // by 14-byte entries.
    const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    // A multiset keeps a duplicated entry visible as a mismatch.
    std::multiset<std::pair<int, int>> images;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = dir + 6 + 14 * i;
        // A width byte of 0 stands for 256; the bit count is the 16-bit value at offset 6 of each
        // entry.
        int size = entry[0] ? entry[0] : 256;
        images.insert({size, *reinterpret_cast<const WORD*>(entry + 6)});
    }
    std::multiset<std::pair<int, int>> expected = {{256, 4}, {256, 8}, {256, 32}, {16, 4}, {16, 8}, {32, 4},
                                                  {32, 8},   {48, 4},  {48, 8},   {16, 32}, {24, 32}, {32, 32},
                                                  {48, 32},  {64, 32}, {72, 32},  {96, 32}, {128, 32}};
    EXPECT_EQ(expected, images);
    // A 32 x 32 icon must also load from the group.
    HICON icon = static_cast<HICON>(LoadImageW(self(), L"MAIN_ICON", IMAGE_ICON, 32, 32, 0));
    EXPECT_TRUE(icon);
    if (icon) DestroyIcon(icon);

    HRSRC manifest = FindResourceW(self(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_TRUE(manifest);
    std::string xml(static_cast<const char*>(LockResource(LoadResource(self(), manifest))),
                    SizeofResource(self(), manifest));
    // The manifest asks for the highest rights the user has rather than always requiring
    // elevation.
    EXPECT_NE(std::string::npos, xml.find("level=\"highestAvailable\""));

    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // The first call gives the size of the version block; a size of zero means the executable has
    // none.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path, &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, static_cast<DWORD>(info.size()), info.data()));
    // Returns the named string from the 040904B0 block (US English 0409, Unicode code page 1200 =
    // 04B0), or an empty string when it is missing.
    auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
            return std::wstring();
        return std::wstring(text);
    };
    EXPECT_EQ(PUBLISHER, value(L"CompanyName"));
    EXPECT_EQ(L"Velkarion Launcher", value(L"ProductName"));
    EXPECT_EQ(L"Velkarion Launcher installation", value(L"FileDescription"));
}

// What a screen reader hears of every control of both real pages, read back through
// oleacc from the real windows with the product's own string table.
TEST_F(Resources, ScreenReadersHearEveryControlOfBothPages) {
    struct Heard { const wchar_t* control; const wchar_t* name; long role; };
    // Expected name and role per control, in the page's control order. The eula check reads its
    // label and link together, as its accessible name joins them.
    const std::vector<Heard> install = {
        {L"progress", L"Progress", ROLE_SYSTEM_PROGRESSBAR},
        {L"path_1", L"Install path", ROLE_SYSTEM_STATICTEXT},
        {L"path", L"Install path", ROLE_SYSTEM_TEXT},
        {L"disk_size", L"", ROLE_SYSTEM_STATICTEXT},
        {L"browse", L"Browse", ROLE_SYSTEM_LINK},
        {L"shortcut", L"Create a desktop shortcut", ROLE_SYSTEM_CHECKBUTTON},
        {L"shortcut_l", L"Create a desktop shortcut", ROLE_SYSTEM_STATICTEXT},
        {L"eula", L"I have agreed to the project rules", ROLE_SYSTEM_CHECKBUTTON},
        {L"eula_text", L"I have agreed to the", ROLE_SYSTEM_STATICTEXT},
        {L"eula_link", L"project rules", ROLE_SYSTEM_LINK},
        {L"install", L"Install", ROLE_SYSTEM_PUSHBUTTON},
        {L"exit", L"Close", ROLE_SYSTEM_PUSHBUTTON},
        {L"minimize", L"Minimize", ROLE_SYSTEM_PUSHBUTTON},
        {L"logo", L"Home page", ROLE_SYSTEM_PUSHBUTTON},
    };
    // The path label reads whatever path is set below, not a string from the table.
    const std::vector<Heard> uninstall = {
        {L"path", L"C:\\Games\\Velkarion\\", ROLE_SYSTEM_STATICTEXT},
        {L"uninstall", L"Uninstall", ROLE_SYSTEM_PUSHBUTTON},
        {L"reinstall", L"Reinstall", ROLE_SYSTEM_PUSHBUTTON},
        {L"exit", L"Close", ROLE_SYSTEM_PUSHBUTTON},
        {L"minimize", L"Minimize", ROLE_SYSTEM_PUSHBUTTON},
        {L"progress", L"Progress", ROLE_SYSTEM_PROGRESSBAR},
    };
    struct Page { void (*build)(ui::PageDescription&, ui::AbstractUI&); const std::vector<Heard>* heard; };
    // Each page gets its own fresh window, which also serves as the string source for the build.
    for (const Page& page : {Page{&build_install_page, &install}, Page{&build_uninstall_page, &uninstall}}) {
        uitest::Recorder cb;
        auto shared = ui::create_main_window();
        auto& w = dynamic_cast<ui::MainWindow&>(*shared);
        ui::PageDescription description;
        page.build(description, w);
        // The tables must list every control, so a new control without an expected reading fails
        // here.
        ASSERT_EQ(page.heard->size(), description.controls.size());
        uitest::run_window(w, cb, [&](ui::MainWindow& window, HWND) {
            uitest::on_ui(window, [&] {
                // COM is initialised on the thread running these reads, as oleacc needs, and
                // released at the end.
                CoInitialize(nullptr);
                const bool installing = page.heard == &install;
                // On the install page the shortcut box is checked, so the state checks below see
                // one checked and one unchecked box. On the uninstall page the path label gets a
                // path to read.
                if (installing) window.set_checked(L"shortcut", true);
                else window.set_text(L"path", L"C:\\Games\\Velkarion\\");
                for (const Heard& h : *page.heard) {
                    const uitest::AccessibleReading r = uitest::read_accessible(window.control(h.control));
                    const std::string which(h.control, h.control + wcslen(h.control));
                    EXPECT_EQ(h.name, r.name) << which;
                    EXPECT_EQ(h.role, r.role) << which;
                }
                if (installing) {
                    EXPECT_NE(0, uitest::read_accessible(window.control(L"shortcut")).state & STATE_SYSTEM_CHECKED);
                    EXPECT_EQ(0, uitest::read_accessible(window.control(L"eula")).state & STATE_SYSTEM_CHECKED);
                }
                // No progress has been set, so both bars read 0%.
                EXPECT_EQ(L"0%", uitest::read_accessible(window.control(L"progress")).value);
                CoUninitialize();
            });
        }, description);
    }
}
