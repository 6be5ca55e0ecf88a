// Navigation rules of the windows and the pages the bridge accepts.
#include <gtest/gtest.h>

#include "lib/helpers/config.hpp"
#include "lib/frame/navigation.hpp"

using windows::Nav;

// Tables of addresses checked against the navigation rules, which are pure decisions on a window's
// rule or label and an address. allowed says whether a window may load an address, and to_browser
// whether a new window's address goes to the system browser. local_main and cloud_main recognise
// the two forms of the main page, and bridge_allowed decides which page in which window may talk
// to the host. The service address is read from config at run time, so the rows follow an
// override.
TEST(Navigation, Rules) {
    const std::string service = config::service_origin();  // https://irta.ai unless overridden
    struct Case {
        Nav rule;
        std::string uri;
        bool allowed;
    };
    // local_only compares the whole host: localhost and irta.localhost pass on any port, but
    // localhost.example.com does not, though it begins the same way. The chat rule refuses the
    // service's start pages, even with a query added, yet lets home.html of another site through,
    // so host and path count together.
    const Case cases[] = {
        {Nav::local_only, "irta://localhost/quick.html", true},
        {Nav::local_only, "http://localhost:8080/x", true},
        {Nav::local_only, "https://irta.localhost/", true},
        {Nav::local_only, "https://example.com/", false},
        {Nav::local_only, "http://localhost.example.com/", false},
        {Nav::local_only, "file:///etc/passwd", false},
        {Nav::local_only, "ftp://localhost/", false},
        {Nav::local_only, "irta://evil/quick.html", false},
        {Nav::local_only, "not a url", false},
        {Nav::chat, service + "/", false},
        {Nav::chat, service, false},
        {Nav::chat, service + "/index.html", false},
        {Nav::chat, service + "/home.html", false},
        {Nav::chat, service + "/home.html?x=1", false},
        {Nav::chat, service + "/app.html", true},
        {Nav::chat, service + "/pricing", true},
        {Nav::chat, "https://example.com/", true},
        {Nav::chat, "https://example.com/home.html", true},
        {Nav::chat, "irta://localhost/client/app.html", true},
        {Nav::chat, "https://style.irta.invalid/x.css", false},
        {Nav::chat, "http://STYLE.IRTA.INVALID/", false},
        {Nav::shell_default, "https://anything.example/", true},
    };
    for (const auto& c : cases) EXPECT_EQ(navigation::allowed(c.rule, c.uri), c.allowed) << c.uri;
}

TEST(Navigation, NewWindowsForTheBrowser) {
    // Only the chat rule hands addresses over, and only http or https with a host, the scheme in
    // either case. A space or line break in the address refuses it, as does great length: the long
    // row has 20 + 9000 = 9020 characters.
    const struct {
        Nav rule;
        std::string uri;
        bool browser;
    } cases[] = {
        {Nav::chat, "https://rutube.ru/search/?query=%D0%BA%D0%BE%D1%82", true},
        {Nav::chat, "http://example.com/", true},
        {Nav::chat, "HTTPS://Example.com/a#b", true},
        {Nav::chat, "irta://localhost/client/app.html", false},
        {Nav::chat, "file:///etc/passwd", false},
        {Nav::chat, "javascript:alert(1)", false},
        {Nav::chat, "https:///nohost", false},
        {Nav::chat, "https://example.com/a b", false},
        {Nav::chat, "https://example.com/\n--x", false},
        {Nav::chat, "https://style.irta.invalid/x.css", false},
        {Nav::chat, "https://example.com/" + std::string(9000, 'a'), false},
        {Nav::local_only, "https://example.com/", false},
        {Nav::shell_default, "https://example.com/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(navigation::to_browser(c.rule, c.uri), c.browser) << c.uri;
}

TEST(Navigation, PageTests) {
    const std::string service = config::service_origin();
    EXPECT_TRUE(navigation::local_main("irta://localhost/client/app.html?login=1#x"));
    EXPECT_TRUE(navigation::local_main("http://irta.localhost/client/app.html"));
    // The page test is stricter than local_only, which accepts any port on localhost; here an
    // added port makes it a different page.
    EXPECT_FALSE(navigation::local_main("http://irta.localhost:8080/client/app.html"));
    EXPECT_FALSE(navigation::local_main("irta://localhost/client/app.htm"));
    // The query and fragment are left out of the comparison, while the port and the scheme take
    // part in it.
    EXPECT_TRUE(navigation::cloud_main(service + "/app.html?x#y"));
    EXPECT_FALSE(navigation::cloud_main(service + ":444/app.html"));
    // Cutting just past "://" leaves the bare host, which is then tried over http. This holds
    // while the service origin is https, as it is by default.
    EXPECT_FALSE(navigation::cloud_main("http://" + service.substr(service.find("://") + 3) + "/app.html"));
}

TEST(Navigation, BridgeAllowsLocalPagesEverywhereAndTheServicePageOnlyInMain) {
    const std::string service = config::service_origin();
    EXPECT_TRUE(navigation::bridge_allowed("quick", "irta://localhost/quick.html"));
    EXPECT_TRUE(navigation::bridge_allowed("appearance", "irta://localhost/appearance.html"));
    EXPECT_TRUE(navigation::bridge_allowed("main", service + "/app.html"));
    EXPECT_FALSE(navigation::bridge_allowed("quick", service + "/app.html"));
    EXPECT_FALSE(navigation::bridge_allowed("main", service + "/other.html"));
    // local_main accepts this very address, but the bridge does not, so recognising the page is
    // not enough to open the bridge.
    EXPECT_FALSE(navigation::bridge_allowed("main", "http://irta.localhost/client/app.html"));
    EXPECT_FALSE(navigation::bridge_allowed("main", "http://127.0.0.1:9/app.html"));
    // The label is checked as well: an unknown window is refused even on a local page.
    EXPECT_FALSE(navigation::bridge_allowed("stranger", "irta://localhost/index.html"));
}
