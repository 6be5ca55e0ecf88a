// Reads and checks the Telegram settings file for the local client page.
#include "cloud/telegram.hpp"

#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/frame/navigation.hpp"

namespace cloud {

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
    using commands::json;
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
    return commands::ok({{"apiId", value}, {"apiHash", hash->get<std::string>()}});
}

}  // namespace cloud
