// Reads and checks the Telegram settings file for the local client page.
#include "cloud/telegram.hpp"

#include <cstdlib>

#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/frame/navigation.hpp"

namespace cloud {

using commands::json;

// Far above any real settings file; a bigger one is not read whole.
static constexpr std::size_t file_limit = 1 << 20;

static bool hex32(const std::string& s) {
    if (s.size() != 32) return false;
    for (unsigned char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

commands::Answer telegram_config(const commands::Caller& caller, const commands::json&) {
    using commands::fail;
    std::string home = config::home();
    if (home.empty()) return fail("Home");

    // Only a regular file counts; a pipe or device there must not stall the command.
    std::string path = home + "/" + telegram_file;
    auto read = file_io::read_regular(path, file_limit, file_io::Links::followed);
    if (!read.ok()) return fail("Missing");
    if (read.over(file_limit)) return fail("Invalid");

    json doc = json::parse(read.bytes, nullptr, false);
    if (doc.is_discarded()) return fail("Invalid");

    const json* id = nullptr;
    const json* hash = nullptr;
    if (doc.is_object()) {
        if (auto it = doc.find("api_id"); it != doc.end()) id = &*it;
        if (auto it = doc.find("api_hash"); it != doc.end()) hash = &*it;
    }
    // Only an unsigned-integer literal: no sign, fraction, exponent or string.
    if (!id || !id->is_number_unsigned()) return fail("ID");
    std::uint64_t value = id->get<std::uint64_t>();
    if (value < 1 || value > 2147483647) return fail("ID");
    if (!hash || !hash->is_string() || !hex32(hash->get<std::string>())) return fail("Hash");
    json answer = {{"apiId", value}, {"apiHash", hash->get<std::string>()}};
    if (auto test = telegram_test_server()) answer["server"] = {{"address", test->address}, {"key", test->key}};
    return commands::ok(answer);
}

std::optional<TestServer> telegram_test_server() {
    const char* file = std::getenv("IRTA_TEST_TELEGRAM");
    if (!file || !*file) return std::nullopt;
    auto read = file_io::read_regular(file, 16384, file_io::Links::followed);
    if (!read.ok() || read.over(16384)) return std::nullopt;
    json doc = json::parse(read.bytes, nullptr, false);
    if (!doc.is_object() || !doc.contains("address") || !doc.contains("key") || !doc["address"].is_string() ||
        !doc["key"].is_string())
        return std::nullopt;
    std::string address = doc["address"], key = doc["key"];
    // Loopback only, a port of digits, a path of plain characters: it lands in a page's policy.
    static constexpr std::string_view head = "ws://127.0.0.1:";
    if (address.rfind(head, 0) != 0) return std::nullopt;
    std::size_t slash = address.find('/', head.size());
    std::string port = address.substr(head.size(), slash == std::string::npos ? std::string::npos : slash - head.size());
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    for (unsigned char c : address)
        if (c <= ' ' || c >= 0x7f || c == ';' || c == ',' || c == '\'' || c == '"') return std::nullopt;
    if (key.rfind("-----BEGIN RSA PUBLIC KEY-----", 0) != 0) return std::nullopt;
    return TestServer{address, std::string(head) + port, key};
}

std::string widen_connect_policy(std::string_view page, std::string_view origin) {
    static constexpr std::string_view directive = "connect-src 'self'";
    std::string out(page);
    std::size_t at = out.find(directive);
    if (at == std::string::npos) return out;
    out.insert(at + directive.size(), " " + std::string(origin));
    return out;
}

}  // namespace cloud
