// The search command: checks, the walk on a blocking worker, RESULTS replaced afterwards.
#include "assistant/locate.hpp"

#include "assistant/results.hpp"
#include "catalog/catalog.hpp"
#include "lib/helpers/config.hpp"
#include "lib/helpers/utf8.hpp"

namespace assistant {

// Checks the query, runs the catalog search through commands::blocking, then stores the hits for
// later commands and answers with a displayable list. The stored list is replaced only after a
// search that finished, so a refused or failed one leaves the previous results usable.
commands::Answer locate(const commands::Caller& caller, const commands::json& args) {
    std::string query = commands::text(args, "query");
    bool apps = args.at("apps").get<bool>();
    if (query.size() > query_limit || utf8::trim(query).empty())
        return commands::fail("Уточни название.");
    if (apps && config::home().empty()) return commands::fail("Нет домашней папки");

    std::vector<std::string> paths;
    try {
        paths = commands::blocking([&] {
            return catalog::find(apps ? catalog::app_roots() : catalog::file_roots(), query, apps);
        });
    } catch (...) {
        return commands::fail("Ошибка поиска");
    }

    commands::json shown = commands::json::array();
    std::vector<Found> found;
    found.reserve(paths.size());
    for (auto& p : paths) {
        // The display form must be made before the next line moves the path away; the stored entry
        // keeps the original bytes.
        shown.push_back(utf8::lossy(p));
        found.push_back({std::move(p), apps});
    }
    set_results(std::move(found));
    return commands::ok(std::move(shown));
}

}  // namespace assistant
