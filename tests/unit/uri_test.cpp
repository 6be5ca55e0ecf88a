// Reading addresses as the window system reads them: what the navigation rules and the open
// event see. A rule that read an address differently from WebKit and GLib could be walked around.
#include <gtest/gtest.h>

#include "lib/helpers/uri.hpp"

namespace {

// scheme|host|port|path, host "-" when there is no authority, "refused" when nothing is read.
std::string read(std::string_view text) {
    auto p = uri::parse(text);
    if (!p) return "refused";
    return p->scheme + "|" + (p->authority ? p->host : "-") + "|" + std::to_string(p->port) + "|" + p->path;
}

}  // namespace

TEST(Uri, ReadsAddressesTheWayTheWindowSystemDoes) {
    struct Case {
        std::string text, read;
    } cases[] = {
        {"https://irta.ai/app.html", "https|irta.ai|-1|/app.html"},
        {"HTTPS://IRTA.AI:443/a/../app.html", "https|IRTA.AI|443|/app.html"},
        // dot segments and escaped unreserved characters cannot disguise a path
        {"https://irta.ai/a/./b/../../app.html", "https|irta.ai|-1|/app.html"},
        {"https://irta.ai/a/%2e%2e/app.html", "https|irta.ai|-1|/app.html"},
        {"https://irta.ai/%61pp.html", "https|irta.ai|-1|/app.html"},
        {"https://irta.ai/%2fapp.html", "https|irta.ai|-1|/%2Fapp.html"},
        {"https://irta.ai/a b", "https|irta.ai|-1|/a%20b"},
        {"https://irta.ai/€", "https|irta.ai|-1|/%E2%82%AC"},
        {"https://irta.ai/a/b/..", "https|irta.ai|-1|/a/"},
        {"https://irta.ai/..", "https|irta.ai|-1|/"},
        {"https://irta.ai/x?q=a/../b#f", "https|irta.ai|-1|/x"},
        {"https://irta.ai?x", "https|irta.ai|-1|"},
        // ports: the first colon; empty means none; digits only, at most 65535
        {"https://irta.ai:/x", "https|irta.ai|-1|/x"},
        {"https://irta.ai:0080/", "https|irta.ai|80|/"},
        {"https://irta.ai:65536/", "refused"},
        {"https://irta.ai:+80/", "refused"},
        {"https://irta.ai:80:90/x", "refused"},
        // the user part ends at the first "@"
        {"https://u:p@irta.ai/x", "https|irta.ai|-1|/x"},
        {"https://u@p@irta.ai/x", "https|p@irta.ai|-1|/x"},
        // hosts are decoded; an address may not hide behind escapes
        {"https://ex%41mple.com/x", "https|exAmple.com|-1|/x"},
        {"https://127.0.0.1/x", "https|127.0.0.1|-1|/x"},
        {"https://%31%32%37.0.0.1/x", "refused"},
        {"https://%3A/", "refused"},
        {"https://%ff.de/", "refused"},
        {"https://a%00b.de/", "refused"},
        {"https://[::1]:8080/x", "https|::1|8080|/x"},
        {"https://[fe80::1%25eth0]/", "https|fe80::1%eth0|-1|/"},
        {"https://[::1/x", "refused"},
        {"https://[::1]x/x", "refused"},
        {"https://[v1.x]/", "refused"},
        // internationalised names in their ASCII form, look-alikes folded
        {"https://ｌｏｃａｌｈｏｓｔ/x", "https|localhost|-1|/x"},
        {"https://BÜCHER.DE/x", "https|xn--bcher-kva.de|-1|/x"},
        {"https://ü../", "https|xn--tda.|-1|/"},
        {"https://ü x/", "refused"},
        // broken escapes anywhere spoil the address
        {"https://irta.ai/100%", "refused"},
        {"https://irta.ai/x?q=%zz", "refused"},
        {"https://irta.ai/x#100%", "refused"},
        {"https://u%zz@irta.ai/", "refused"},
        // no authority, or not absolute
        {"irta:/client/app.html", "irta|-|-1|/client/app.html"},
        {"about:srcdoc", "about|-|-1|srcdoc"},
        {"blob:irta://localhost/abc", "blob|-|-1|irta://localhost/abc"},
        {"a:b/../c", "a|-|-1|/c"},
        {"https:///x", "https||-1|/x"},
        {"/relative", "refused"},
        {"1http://x/", "refused"},
        {std::string("https://irta.ai/app.html\0.evil", 30), "https|irta.ai|-1|/app.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.read) << c.text;
}

TEST(Uri, FilePathsOnlyForLocalFileAddresses) {
    struct Case {
        std::string text;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
        {"FILE:///tmp/x", "/tmp/x"},
        {"file:/tmp/x", "/tmp/x"},
        {"file://localhost/tmp/x.png", "/tmp/x.png"},
        {"file://LocalHost/tmp/x", "/tmp/x"},
        {"file://%6cocalhost/tmp/x", std::nullopt},
        {"file:///tmp/a?b", "/tmp/a?b"},
        {"file:///tmp/%D0%BF%D0%BB%D0%B0%D0%BD", "/tmp/план"},
        {"file://server/share/x.png", std::nullopt},
        {"file:///tmp/x#frag", std::nullopt},
        {"file:///tmp/a%2Fb", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file:///tmp/100%", std::nullopt},
        {"file:tmp/x", std::nullopt},
        {"file://localhost", std::nullopt},
        {"https://example.com/a.txt", std::nullopt},
        {"mailto:a@b", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(uri::file_path(c.text), c.path) << c.text;
}
