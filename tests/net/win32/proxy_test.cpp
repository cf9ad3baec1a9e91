// The user's proxy settings through real WinHTTP calls: the settings value in this
// program's prefix, real proxies (tinyproxy, CTest fixture net_proxy) and the test server
// (fixture net_server), which serves the configuration scripts written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <cwchar>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "installer/net/download.h"
#include "installer/net/win32/user_proxy.h"
#include "tests/net/win32/connection_settings.h"
#include "tests/net/win32/loopback_server.h"

namespace {

// Files of the proxy fixture, kept under the build folder. An unset VELK_BINARY_DIR leaves only
// "Z:" in front of the relative path.
std::string proxy_file(const std::string& name) {
    const char* build = std::getenv("VELK_BINARY_DIR");
    return std::string("Z:") + (build ? build : "") + "/tests/net/test-proxy/" + name;
}

struct Proxies {
    std::string open, auth, down;  // host:port; down: nothing listens there
};

// Read once per run: three host:port words separated by whitespace. A missing file leaves all
// three empty, which SetUp reports as proxies not running.
const Proxies& proxies() {
    static const Proxies found = [] {
        std::ifstream in(proxy_file("address"));
        Proxies p;
        in >> p.open >> p.auth >> p.down;
        return p;
    }();
    return found;
}

// These copy each character unchanged, so they fit only ASCII text such as host names.
std::string narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string server_host() { return narrow(loopback_server().host); }

// Whether a proxy's log gained a request line for the test server's /ok since this was made.
class ProxyLog {
public:
    // start_ is the log's size when this object is made, so saw_ok looks only at what the proxy
    // wrote after that.
    explicit ProxyLog(const char* name) : path_(proxy_file(name)), start_(contents().size()) {}

    // The proxy logs an absolute URL. The trailing space keeps /ok from matching a longer path
    // such as /ok2.
    bool saw_ok() const {
        const std::string added = contents().substr(start_);
        // Wine writes the default port into the request's URL, Windows does not.
        for (const std::string& url : {server_host() + "/ok ", server_host() + ":80/ok "})
            if (added.find("GET http://" + url) != std::string::npos) return true;
        return false;
    }

private:
    // A missing log reads as empty, so start_ is 0 and saw_ok finds nothing.
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path_;
    std::size_t start_;
};

// A configuration script served by the test server. Wine keeps a script for a minute by
// its URL, so every case names its own.
std::string serve_script(const std::string& name, const std::string& answer) {
    // A failure because the folder already exists is ignored. answer becomes the function's return
    // string, for example "PROXY host:port" or "DIRECT".
    CreateDirectoryA(loopback_server_file("files").c_str(), nullptr);
    std::ofstream(loopback_server_file("files/" + name))
        << "function FindProxyForURL(url, host) { return \"" << answer << "\"; }\n";
    return "http://" + server_host() + "/files/" + name;
}

// The body the test server sends for /ok: byte i is i * 7 % 251.
std::string expected_body() {
    std::string body;
    for (int i = 0; i < 100000; ++i) body.push_back(static_cast<char>(i * 7 % 251));
    return body;
}

class UserProxySettings : public ::testing::Test {
protected:
    // The server check comes first, and HasFatalFailure stops SetUp when it failed. An empty down
    // field means the proxy fixture wrote no address.
    void SetUp() override {
        require_loopback_server();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(proxies().down.empty()) << "proxies not running (CTest fixture net_proxy)";
    }
};

// No value at all: what every other case of this program sees.
const std::vector<BYTE> NO_VALUE;

// Each case writes its settings for that case only and opens both logs just before the download,
// so only that download's requests count. The body is compared only on success. proxy_seen names
// the one log that must show the request; null means neither may show it. Detection finds nothing
// here, so detect plus script ends at the script. The auth proxy answers 407. A bypass list naming
// the server, or the direct flag with a proxy text, sends the request straight to the server.
TEST_F(UserProxySettings, DownloadsGoWhereTheSettingsSay) {
    struct Case {
        const char* name;
        std::vector<BYTE> settings;
        const char* outcome;
        const char* proxy_seen;  // "open", "auth" or none
    };
    const Proxies& p = proxies();
    const Case cases[] = {
        {"no settings", NO_VALUE, "no error", nullptr},
        {"named proxy", connection_settings(SETTINGS_NAMED, p.open), "no error", "open"},
        {"script", connection_settings(SETTINGS_SCRIPT, "", "", serve_script("download.pac", "PROXY " + p.open)),
         "no error", "open"},
        {"detection fails, then the script",
         connection_settings(SETTINGS_DETECT | SETTINGS_SCRIPT, "", "",
                             serve_script("after-detect.pac", "PROXY " + p.open)),
         "no error", "open"},
        {"nothing listens at the proxy", connection_settings(SETTINGS_NAMED, p.down), "WinHttpSendRequest failed",
         nullptr},
        {"proxy asks for credentials", connection_settings(SETTINGS_NAMED, p.auth), "HTTP error: 407", "auth"},
        {"bypass list names the server", connection_settings(SETTINGS_NAMED, p.open, "other.example;" + server_host()),
         "no error", nullptr},
        {"direct", connection_settings(SETTINGS_DIRECT, p.open), "no error", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedConnectionSettings settings(c.settings);
        // If the value is not written, the download would run under the previous settings, so the
        // case stops here.
        ASSERT_TRUE(settings.written());
        const ProxyLog open_log("open.log"), auth_log("auth.log");
        std::string body, outcome = "no error";
        try {
            body = download_package_from(wide("http://" + server_host() + "/ok"), [](int) { return true; });
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        if (outcome == "no error") {
            EXPECT_TRUE(body == expected_body());
        }
        // A null proxy_seen becomes an empty string, which matches neither log name.
        const std::string seen = c.proxy_seen ? c.proxy_seen : "";
        EXPECT_EQ(open_log.saw_ok(), seen == "open");
        EXPECT_EQ(auth_log.saw_ok(), seen == "auth");
    }
}

// Calls resolve_user_proxy alone, with no download. A missing script falls back to the named
// proxy. A script that answers DIRECT leaves the named proxy unused. From a list, only the first
// proxy is kept. A value cut to its 12-byte header, or one built with another magic, gives no
// proxy.
TEST_F(UserProxySettings, ResolvedFromEachKindOfSettings) {
    struct Case {
        const char* name;
        std::vector<BYTE> settings;
        std::wstring proxy, bypass;
    };
    const std::string named = "named.example:3128", script = "script.example:8080";
    // Resizing to 12 bytes keeps only the header, without the texts that follow it.
    std::vector<BYTE> header_only = connection_settings(SETTINGS_NAMED);
    header_only.resize(12);
    const Case cases[] = {
        {"no value: detection, which finds nothing here", NO_VALUE, L"", L""},
        {"named", connection_settings(SETTINGS_NAMED, named), wide(named), L""},
        {"named with bypass list", connection_settings(SETTINGS_NAMED, named, "*.local;<local>"), wide(named),
         L"*.local;<local>"},
        {"texts whose flags are off", connection_settings(SETTINGS_DIRECT, named, "b", "http://x/y.pac"), L"", L""},
        {"script", connection_settings(SETTINGS_SCRIPT, "", "", serve_script("resolve.pac", "PROXY " + script)),
         wide(script), L""},
        {"detection fails, named",
         connection_settings(SETTINGS_DETECT | SETTINGS_NAMED, named, "b.example"), wide(named), L"b.example"},
        {"script missing, named",
         connection_settings(SETTINGS_SCRIPT | SETTINGS_NAMED, named, "", "http://" + server_host() + "/files/none.pac"),
         wide(named), L""},
        {"script answers DIRECT, named unused",
         connection_settings(SETTINGS_SCRIPT | SETTINGS_NAMED, named, "", serve_script("direct.pac", "DIRECT")), L"",
         L""},
        {"script answers a list", connection_settings(SETTINGS_SCRIPT, "", "", serve_script("list.pac",
                                                                                         "PROXY " + script + "; DIRECT")),
         wide(script), L""},
        {"header only", header_only, L"", L""},
        {"other magic", connection_settings(SETTINGS_NAMED, named, "", "", 0x45), L"", L""},
    };
    const std::wstring url = wide("http://" + server_host() + "/ok");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedConnectionSettings settings(c.settings);
        ASSERT_TRUE(settings.written());
        // The proxy and bypass come from the table as loaded, because this test swaps no entries.
        const UserProxy found = resolve_user_proxy(winhttp_api(), url);
        EXPECT_EQ(found.proxy, c.proxy);
        EXPECT_EQ(found.bypass, c.bypass);
    }
}

// An ntdll export named wine_get_version marks Wine. There, the access type must be
// WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, the lookup path that the test name refers to.
TEST(UserProxyAccess, WineTakesTheLookupPath) {
    // Wine 8 accepts the automatic access type and then ignores the user's settings.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "not Wine";
    EXPECT_EQ(user_proxy_access_type(), static_cast<DWORD>(WINHTTP_ACCESS_TYPE_DEFAULT_PROXY));
}

// Steps Wine cannot take for real (it finds no WPAD, its script server never asks for a
// logon), played by a table whose lookups answer as each case says.
struct Lookup {
    DWORD flags = 0;
    std::wstring script;
    BOOL logon = FALSE;
};
// State shared by the two fake entries. config is what the fake config call returns. errors[n] is
// the answer to lookup n, where 0 means success with proxy. Lookups past the end of errors fail as
// failed detection. Every call is appended to lookups.
struct Scripted {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    std::vector<DWORD> errors;  // one a lookup, 0: answers with proxy; later lookups fail
    std::wstring proxy;
    std::vector<Lookup> lookups;
};
// This is a global because the WINAPI fakes take no context; each case resets it.
Scripted scripted;

// WinHTTP hands out these strings for the caller to free with GlobalFree, so the fakes allocate
// them the same way. An empty text gives null, as an absent setting would.
wchar_t* global_copy(const std::wstring& text) {
    if (text.empty()) return nullptr;
    auto* copy = static_cast<wchar_t*>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
    wcscpy(copy, text.c_str());
    return copy;
}

// Copies the whole struct, then gives each text a fresh allocation so the resolver can free it
// without touching the static literals. The bypass text is always null.
BOOL WINAPI scripted_config(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* config) {
    *config = scripted.config;
    config->lpszProxy = global_copy(scripted.config.lpszProxy ? scripted.config.lpszProxy : L"");
    config->lpszProxyBypass = nullptr;
    config->lpszAutoConfigUrl = global_copy(scripted.config.lpszAutoConfigUrl ? scripted.config.lpszAutoConfigUrl : L"");
    return TRUE;
}

// For example, with errors {AUTODETECTION_FAILED, 0}, call 0 fails and call 1 succeeds and returns
// proxy as a named proxy.
BOOL WINAPI scripted_lookup(HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS* options, WINHTTP_PROXY_INFO* info) {
    scripted.lookups.push_back(
        {options->dwFlags, options->lpszAutoConfigUrl ? options->lpszAutoConfigUrl : L"", options->fAutoLogonIfChallenged});
    const std::size_t n = scripted.lookups.size() - 1;
    const DWORD error = n < scripted.errors.size() ? scripted.errors[n] : ERROR_WINHTTP_AUTODETECTION_FAILED;
    SetLastError(error);
    if (error) return FALSE;
    info->dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    info->lpszProxy = global_copy(scripted.proxy);
    info->lpszProxyBypass = nullptr;
    return TRUE;
}

// "Script wants the logon" goes like this: detection fails; the script without logon fails with
// ERROR_WINHTTP_LOGIN_FAILURE; the script is asked again with logon TRUE and answers. In "nothing
// answers", both lookups fail and the named proxy from the config, named.example:2, is used.
TEST(UserProxyOrder, DetectionThenScriptThenNamed) {
    const DWORD detect = WINHTTP_AUTOPROXY_AUTO_DETECT, script = WINHTTP_AUTOPROXY_CONFIG_URL;
    struct Case {
        const char* name;
        std::vector<DWORD> errors;
        std::wstring proxy;
        std::vector<DWORD> flags;
        std::vector<BOOL> logons;
    };
    const Case cases[] = {
        {"detection answers", {0}, L"answer.example:1", {detect}, {FALSE}},
        {"script answers", {ERROR_WINHTTP_AUTODETECTION_FAILED, 0}, L"answer.example:1", {detect, script}, {FALSE, FALSE}},
        {"script wants the logon",
         {ERROR_WINHTTP_AUTODETECTION_FAILED, ERROR_WINHTTP_LOGIN_FAILURE, 0},
         L"answer.example:1",
         {detect, script, script},
         {FALSE, FALSE, TRUE}},
        {"nothing answers", {ERROR_WINHTTP_AUTODETECTION_FAILED, ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT},
         L"named.example:2", {detect, script}, {FALSE, FALSE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Detection, the named proxy and the script URL are all switched on, so the recorded
        // lookups show the order the resolver tries them in.
        scripted = Scripted{};
        scripted.config.fAutoDetect = TRUE;
        scripted.config.lpszProxy = const_cast<wchar_t*>(L"named.example:2");
        scripted.config.lpszAutoConfigUrl = const_cast<wchar_t*>(L"http://config.example/proxy.pac");
        scripted.errors = c.errors;
        scripted.proxy = L"answer.example:1";
        // A copy of the loaded table with the two lookups replaced; the global table is left
        // unchanged.
        WinHttpApi api = winhttp_api();
        api.get_ie_proxy_config = scripted_config;
        api.get_proxy_for_url = scripted_lookup;

        EXPECT_EQ(resolve_user_proxy(api, L"http://server.example/ok").proxy, c.proxy);
        ASSERT_EQ(scripted.lookups.size(), c.flags.size());
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(scripted.lookups[i].flags, c.flags[i]);
            EXPECT_EQ(scripted.lookups[i].logon, c.logons[i]);
            // The script URL must be passed only on script lookups and must be empty on detection
            // lookups.
            EXPECT_EQ(scripted.lookups[i].script, c.flags[i] == script ? L"http://config.example/proxy.pac" : L"");
        }
    }
}

}  // namespace
