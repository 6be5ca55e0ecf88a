// Handing items to the desktop: which entry a known application is, and showing an item.
#include "assistant/handoff.hpp"

#include <algorithm>

#include "lib/helpers/config.hpp"
#include "lib/helpers/runner.hpp"
#include "platform/contracts/apps.hpp"
#include "platform/contracts/bus.hpp"

namespace handoff {

namespace {

constexpr int show_timeout_ms = 3000;
// How long an opener may take to say it found no program; a hand-over that takes longer counts.
constexpr std::chrono::milliseconds open_watch{2500};

}  // namespace

// Compares whole items, so "Calculator" does not match "ScientificCalculator". A trailing ";" is
// harmless, and an empty list gives false.
bool has_category(std::string_view list, std::string_view wanted) {
    while (!list.empty()) {
        std::size_t end = list.find(';');
        if (list.substr(0, end) == wanted) return true;
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return false;
}

std::string first_calculator(const std::vector<apps::Entry>& entries) {
    std::string best_id, best_file;
    for (const auto& e : entries) {
        if (!has_category(e.categories, "Calculator") || e.id.empty() || e.file.empty()) continue;
        // An empty best_file means nothing has been chosen yet, which works because entries
        // without a file were skipped above.
        if (best_file.empty() || e.id < best_id) best_id = e.id, best_file = e.file;
    }
    return best_file;
}

bool open(const std::string& path, bool app) {
    return runner::handed(app ? runner::Tool::launch : runner::Tool::open, {path}, open_watch) == runner::Start::handed;
}

bool reveal(const std::string& path) {
    if (session_bus::show_item(path, show_timeout_ms)) return true;
    std::size_t slash = path.rfind('/');
    // "/home/u/a.txt" gives "/home/u"; "/a.txt" and a path without a slash both give "/".
    std::string folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    return runner::detached(runner::Tool::open, {folder});
}

std::optional<Entry> known(std::string_view id) {
    Entry e;
    if (id == "notes") {
        e.file = apps::default_for("text/plain");
    } else if (id == "files") {
        e.file = apps::default_for("inode/directory");
        std::string home = config::home();
        // Without an absolute home path the file manager is still started, just with no argument.
        if (!home.empty() && home[0] == '/') e.args.push_back(home);
    } else if (id == "calc") {
        e.file = first_calculator(apps::installed());
    } else {
        return std::nullopt;
    }
    // Covers the three ids at once: no default handler and no calculator both show up as an empty
    // file.
    if (e.file.empty()) return std::nullopt;
    return e;
}

}  // namespace handoff
