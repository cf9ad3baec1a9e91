/*
 * Builds the install and uninstall page descriptions against a string source that answers "#<id>".
 * It flattens each page to text and compares that with fixed expected tables. pictures, styles and
 * controls each turn one part of a PageDescription into a string in the order the container yields
 * it, so any change of position, size, style or text shows up as a string difference. The expect_
 * helpers then check layout rules: controls inside the page, sprites inside the sheet and not
 * overlapping, and tab order with readable names. A final test builds the pages one after another
 * to show that each build replaces what the last one left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/ui/pages.h"
#include "tests/support/null_ui.h"

namespace {

// Only load_string is used by the builders; it answers "#<id>" and records the order.
struct StringsOnly : test_support::NullUI {
    // Ids in the order the builders asked for them; repeats are kept.
    std::vector<int> asked;
    std::wstring load_string(int id) override {
        asked.push_back(id);
        return L"#" + std::to_wstring(id);
    }

protected:
    // Any other call on the UI interface fails the test and names the call.
    void unused(const char* call) override { ADD_FAILURE() << "the page builders called " << call; }
};

// One "name=resource(x,y) " entry per image, e.g. "exit=set.png(-1,15) ".
std::wstring pictures(const ui::PageDescription& p) {
    std::wstring s;
    for (const auto& i : p.images)
        s += i.first + L"=" + i.second.resource + L"(" + std::to_wstring(i.second.x) + L"," +
             std::to_wstring(i.second.y) + L") ";
    return s;
}

std::wstring styles(const ui::PageDescription& p) {
    std::wstring s;
    for (const auto& f : p.fonts) {
        wchar_t color[16];
        // The colour is printed as at least six upper-case hex digits, zero-padded.
        swprintf(color, 16, L"%06X", static_cast<unsigned>(f.second.color));
        s += L"[" + f.first + L"]" + f.second.face + L"/" + std::to_wstring(f.second.size) + L"/" +
             std::to_wstring(f.second.weight) + L"/" + color + L" ";
    }
    return s;
}

// One line per control in the form type:name:text:x,y,wxh:style0|style1|style2; an empty field is
// left as nothing between its separators.
std::wstring controls(const ui::PageDescription& p) {
    std::wstring s;
    for (const auto& c : p.controls)
        s += c.type + L":" + c.name + L":" + c.text + L":" + std::to_wstring(c.x) + L"," + std::to_wstring(c.y) +
             L"," + std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) + L":" + c.style[0] + L"|" +
             c.style[1] + L"|" + c.style[2] + L"\n";
    return s;
}

const wchar_t INSTALL_PICTURES[] =
    L"bg=bg.png(0,0) check=set.png(1,32) check2=set.png(1,53) exit=set.png(-1,15) exit2=set.png(14,15) "
    L"fill=set.png(0,180) install=set.png(-1,79) install2=set.png(147,79) logo=set.png(0,125) "
    L"logo2=set.png(193,125) minimize=set.png(0,0) minimize2=set.png(15,0) ";
const wchar_t UNINSTALL_PICTURES[] =
    L"bg2=bg2.png(0,0) exit=set.png(-1,15) exit2=set.png(14,15) fill=set.png(0,180) minimize=set.png(0,0) "
    L"minimize2=set.png(15,0) reinstall=set.png(50,40) reinstall2=set.png(210,40) uninstall=set.png(50,-1) "
    L"uninstall2=set.png(200,-1) ";
const wchar_t COMMON_STYLES[] =
    L"[]Tahoma/10/0/ABA9AD [gray]Tahoma/10/0/67656C [url]Tahoma/10/0/32BFFF [url2]Tahoma/10/0/FFFFFF "
    L"[white]Tahoma/11/0/FFFFFF ";
const wchar_t INSTALL_STYLES[] =
    L"[]Tahoma/10/0/ABA9AD [edit]Tahoma/-13/0/ABA9AD [gray]Tahoma/10/0/67656C [url]Tahoma/10/0/32BFFF "
    L"[url2]Tahoma/10/0/FFFFFF [white]Tahoma/11/0/FFFFFF ";
const wchar_t INSTALL_CONTROLS[] =
    L"progress:progress::250,244,370x17:|fill|\n"
    L"label:path_1:#10001:248,213,200x20:white||\n"
    L"edit:path::250,244,370x17:edit||\n"
    L"label:disk_size::250,263,270x20:gray||\n"
    L"link:browse:#10005:627,245,70x20:url|url2|\n"
    L"check:shortcut::249,297,17x17:check|check2|\n"
    L"label:shortcut_l:#10003:272,298,260x20:||\n"
    L"check:eula::249,324,17x17:check|check2|\n"
    L"label:eula_text:#10007:272,325,160x20:||\n"
    L"link:eula_link:#10008:402,325,185x20:url|url2|\n"
    L"button:install::562,401,143x33:install|install2|install\n"
    L"button:exit::699,5,11x11:exit|exit2|\n"
    L"button:minimize::678,5,11x11:minimize|minimize2|\n"
    L"button:logo::231,394,190x50:logo|logo2|\n";
const wchar_t UNINSTALL_CONTROLS[] =
    L"label:path::250,210,370x20:||\n"
    L"button:uninstall::562,401,143x33:uninstall|uninstall2|\n"
    L"button:reinstall::234,401,157x33:reinstall|reinstall2|\n"
    L"button:exit::699,4,10x10:exit|exit2|\n"
    L"button:minimize::678,4,10x10:minimize|minimize2|\n"
    L"progress:progress::248,298,445x18:|fill|\n";

// Every sprite a control draws must come from inside the 450 x 200 sheet (column or row
// -1 is the one allowed overhang), and no two pictures of one page may overlap there.
void expect_sprites_fit(const ui::PageDescription& p) {
    // A sprite takes the control's size at its picture's offset in the sheet.
    struct Rect { std::wstring name; int x, y, w, h; };
    std::vector<Rect> drawn;
    for (const auto& c : p.controls)
        for (int i = 0; i < 3; ++i) {
            auto found = p.images.find(c.style[i]);
            // Pictures from other files, such as the backgrounds, and style names with no picture
            // are skipped.
            if (found == p.images.end() || found->second.resource != L"set.png") continue;
            // Only buttons, checks and the second style of a progress bar are measured as sprites.
            if (c.type != L"button" && c.type != L"check" && !(c.type == L"progress" && i == 1)) continue;
            const auto& im = found->second;
            Rect r{c.style[i], im.x, im.y, c.width, c.height};
            // The -1 lower bound is the one allowed overhang: exit at (-1,15), 11 wide, spans
            // columns -1 to 9.
            EXPECT_GE(r.x, -1) << r.name;
            EXPECT_GE(r.y, -1) << r.name;
            EXPECT_LE(r.x + r.w, 450) << r.name;
            EXPECT_LE(r.y + r.h, 200) << r.name;
            drawn.push_back(r);
        }
    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b) {
            const Rect &r = drawn[a], &s = drawn[b];
            // Two uses of the same picture name are not compared with each other.
            if (r.name == s.name) continue;
            // Two rectangles are apart when one lies wholly to one side of the other, and shared
            // edges count as apart. Example: exit ends at column 10 (-1 + 11) and exit2 starts at
            // 14.
            bool apart = r.x + r.w <= s.x || s.x + s.w <= r.x || r.y + r.h <= s.y || s.y + s.h <= r.y;
            EXPECT_TRUE(apart) << std::string(r.name.begin(), r.name.end()) << " overlaps "
                               << std::string(s.name.begin(), s.name.end());
        }
}

// Controls must lie within the page's width and height; touching the edge is allowed.
void expect_inside_page(const ui::PageDescription& p) {
    for (const auto& c : p.controls) {
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        EXPECT_LE(c.x + c.width, p.width) << std::string(c.name.begin(), c.name.end());
        EXPECT_LE(c.y + c.height, p.height) << std::string(c.name.begin(), c.name.end());
    }
}

// Keyboard and screen reader: Tab reaches every control a click reaches, in the given
// order, and each of them (and the bar) has a name to be read out.
void expect_keyboard_and_names(const ui::PageDescription& p, const std::vector<std::wstring>& order) {
    EXPECT_EQ(order, p.tab_order);
    EXPECT_EQ(L"exit", p.cancel_button);
    for (const auto& c : p.controls) {
        const std::string name(c.name.begin(), c.name.end());
        // Labels take no input, so they need neither a tab stop nor a name.
        const bool takes_input = c.type == L"button" || c.type == L"check" || c.type == L"link" || c.type == L"edit";
        if (takes_input) {
            EXPECT_NE(p.tab_order.end(), std::find(p.tab_order.begin(), p.tab_order.end(), c.name)) << name;
        }
        if (takes_input || c.type == L"progress") {
            // Either a caption or an accessible name is enough.
            EXPECT_FALSE(c.accessible_name.empty() && c.text.empty()) << name << " has no name to read out";
        }
    }
}

}  // namespace

TEST(Pages, InstallPageTables) {
    StringsOnly ui;
    ui::PageDescription p;
    build_install_page(p, ui);
    EXPECT_EQ(L"#10002", p.title);
    ASSERT_FALSE(ui.asked.empty());
    EXPECT_EQ(10002, ui.asked.front());  // the title is loaded first
    EXPECT_EQ(721, p.width);
    EXPECT_EQ(450, p.height);
    EXPECT_EQ(L"bg", p.background);
    EXPECT_EQ(INSTALL_PICTURES, pictures(p));
    EXPECT_EQ(INSTALL_STYLES, styles(p));
    EXPECT_EQ(INSTALL_CONTROLS, controls(p));
    expect_inside_page(p);
    expect_sprites_fit(p);
    expect_keyboard_and_names(p, {L"path", L"browse", L"shortcut", L"eula", L"eula_link", L"install", L"logo",
                                  L"minimize", L"exit"});
    EXPECT_EQ(L"install", p.default_button);  // Enter in the path field
    // Index 7 is the eula check. Its name joins the label text and the link text with a space.
    EXPECT_EQ(L"#10007 #10008", p.controls[7].accessible_name);  // the rules box reads its whole sentence
}

TEST(Pages, UninstallPageTables) {
    StringsOnly ui;
    ui::PageDescription p;
    build_uninstall_page(p, ui);
    // The title first; the rest are names for screen readers, no control's text.
    EXPECT_EQ((std::vector<int>{10002, 10012, 10013, 10015, 10014, 10017}), ui.asked);
    for (const auto& c : p.controls) EXPECT_EQ(L"", c.text);
    EXPECT_EQ(L"#10002", p.title);
    EXPECT_EQ(721, p.width);
    EXPECT_EQ(450, p.height);
    EXPECT_EQ(L"bg2", p.background);
    EXPECT_EQ(UNINSTALL_PICTURES, pictures(p));
    EXPECT_EQ(COMMON_STYLES, styles(p));
    EXPECT_EQ(UNINSTALL_CONTROLS, controls(p));
    expect_inside_page(p);
    expect_sprites_fit(p);
    expect_keyboard_and_names(p, {L"reinstall", L"uninstall", L"minimize", L"exit"});
    EXPECT_EQ(L"", p.default_button);  // removing is never what Enter does
}

TEST(Pages, RebuildingReplacesTheWholePage) {
    StringsOnly ui;
    ui::PageDescription p;
    // Stale entries show that a build clears images and fonts before filling them.
    p.images[L"stale"] = {L"x.png", 1, 1};
    p.fonts[L"stale"] = {L"Arial", 9, 700, 1};
    build_install_page(p, ui);
    // Building over the install page checks that nothing of it lingers, and the later build checks
    // the reverse.
    build_uninstall_page(p, ui);
    EXPECT_EQ(UNINSTALL_PICTURES, pictures(p));
    EXPECT_EQ(COMMON_STYLES, styles(p));  // the edit style is gone
    EXPECT_EQ(UNINSTALL_CONTROLS, controls(p));
    build_install_page(p, ui);
    EXPECT_EQ(INSTALL_PICTURES, pictures(p));
    EXPECT_EQ(INSTALL_STYLES, styles(p));
    EXPECT_EQ(INSTALL_CONTROLS, controls(p));
}
