// The desktop's installed applications (XDG desktop entries, as GIO reads them). Any thread.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace apps {

// The desktop entry file (an absolute path) of the default handler of a content type such as
// "text/plain" or "inode/directory"; "" when there is none.
std::string default_for(std::string_view content_type);

struct Entry {
    std::string id;          // the desktop id, e.g. "org.gnome.Calculator.desktop"
    std::string file;        // the desktop entry file, an absolute path
    std::string categories;  // the Categories value as written, ";"-separated
};
// Every installed application that has a desktop entry file; empty when none can be read.
std::vector<Entry> installed();

}  // namespace apps
