// Handing items to the desktop: opening a found item, showing it in the file manager, and the
// desktop entries behind the known applications. Every child goes through the runner.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/contracts/apps.hpp"

namespace handoff {

// A desktop entry (`app`) is started, anything else goes to its default handler. Detached; false
// when nothing could be started or the opener said at once that it could not (no program for the
// file's type, an entry that does not start). Blocks up to a few seconds.
bool open(const std::string& path, bool app);

// Asks the file manager to show the item (FileManager1.ShowItems on the session bus); when
// none answers, opens the containing folder instead. Blocks up to a few seconds.
bool reveal(const std::string& path);

struct Entry {
    std::string file;               // the desktop entry to start
    std::vector<std::string> args;  // what it is started on
};
// `notes`: the text editor, `files`: the file manager on the home folder, `calc`: the first
// calculator. Nothing when the id is unknown or no such application is installed.
std::optional<Entry> known(std::string_view id);

// Whether a ";"-separated Categories value names the category exactly.
bool has_category(std::string_view list, std::string_view wanted);
// The calculator whose desktop id sorts first, so the choice does not depend on listing order;
// "" when none is installed.
std::string first_calculator(const std::vector<apps::Entry>& entries);

}  // namespace handoff
