// The house: every folder under src/ is a room with the rooms it may include, so includes run one
// way (the composition on top, then the features, then the frame and the helpers, then the
// contracts) and a new folder has to say where it stands. The host logic and the contracts include
// no desktop library and no platform's folder, so the logic builds anywhere and a port touches only
// its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> below_features = {"lib/frame", "lib/helpers", "platform/contracts"};

std::set<std::string> with(std::set<std::string> rooms, const std::set<std::string>& more) {
    rooms.insert(more.begin(), more.end());
    return rooms;
}

// Each room and the other rooms its files may include; a room may always include itself.
const std::map<std::string, std::set<std::string>>& rooms() {
    static const std::map<std::string, std::set<std::string>> r = {
        // The composition: the start, the command table, the window table.
        {"app", with(below_features, {"lib/window", "assistant", "catalog", "screen", "cloud", "share59"})},
        // Features: the commands and what they do.
        {"lib/window", below_features},
        {"assistant", with(below_features, {"catalog"})},
        {"catalog", {"lib/helpers", "platform/contracts"}},
        {"screen", below_features},
        {"cloud", below_features},
        {"share59", below_features},
        // The frame (windows, bridge, command surface) over the small helpers.
        {"lib/frame", {"lib/helpers", "platform/contracts"}},
        {"lib/helpers", {"platform/contracts"}},
        {"platform/contracts", {}},
        // The platforms implement the contracts and call back into the frame.
        {"platform/linux", below_features},
        {"platform/linux/atspi", {"platform/linux"}},
        {"platform/none", {"platform/contracts"}},
        // Folders that hold only rooms.
        {"lib", {}},
        {"platform", {}},
    };
    return r;
}

// Rooms that may include a desktop library.
bool desktop_room(const std::string& room) { return room.rfind("platform/linux", 0) == 0; }

const std::regex include_line(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
const std::regex desktop_header(
    R"re(^(glib|gio|gtk|gdk|gdk-pixbuf|X11|webkit2?|libsoup|atspi|libayatana-appindicator|cairo|dbus)/|^(glib|glib-object|gio|gtk|cairo)\.h$)re");

struct Finding {
    std::string where, line;
};

// What is wrong with the includes of the tree under `src`, and how many source files it read.
std::vector<Finding> check(const fs::path& src, int& files) {
    std::vector<Finding> found;
    files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string here = entry.path().lexically_relative(src).generic_string();
        if (entry.is_directory()) {
            if (!rooms().count(here)) found.push_back({here, "a folder with no place in the house"});
            continue;
        }
        if (!entry.is_regular_file()) continue;
        const std::string room = entry.path().parent_path().lexically_relative(src).generic_string();
        auto allowed = rooms().find(room);
        if (allowed == rooms().end()) continue;  // reported as a folder
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            const std::string target = m[2].str();
            const std::string where = here + ":" + std::to_string(n);
            if (std::regex_search(target, desktop_header)) {
                if (!desktop_room(room)) found.push_back({where, line});
                continue;
            }
            if (m[1].str() != "\"") continue;
            // A quoted include names a file under src/ (or one beside the including file).
            const auto slash = target.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string to = target.substr(0, slash);
            if (to != room && !allowed->second.count(to)) found.push_back({where, line});
        }
    }
    return found;
}

struct Planted {
    fs::path root;
    Planted() {
        root = fs::temp_directory_path() / ("irta-layout-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::copy(fs::path(IRTA_SOURCE_DIR) / "src", root, fs::copy_options::recursive);
    }
    ~Planted() { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) const {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
};

}  // namespace

TEST(Layout, IncludesRunOneWayAndTheCoreIncludesNoDesktop) {
    int files = 0;
    for (const auto& f : check(fs::path(IRTA_SOURCE_DIR) / "src", files)) ADD_FAILURE() << f.where << ": " << f.line;
    EXPECT_GT(files, 100);
}

TEST(Layout, AnUpwardIncludeANewFolderAndADesktopIncludeAreEachFound) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* where;
    };
    const Case cases[] = {
        {"a helper includes the frame", "lib/helpers/utf8.hpp", "#include \"lib/frame/commands.hpp\"\n",
         "lib/helpers/utf8.hpp:1"},
        {"the frame includes a feature", "lib/frame/bridge.cpp", "#include \"lib/window/quick.hpp\"\n",
         "lib/frame/bridge.cpp:1"},
        {"a feature includes the composition", "cloud/bridge.cpp", "#include \"app/app.hpp\"\n",
         "cloud/bridge.cpp:1"},
        {"a feature includes another", "screen/action.cpp", "#include \"share59/share59.hpp\"\n",
         "screen/action.cpp:1"},
        {"a platform includes the composition", "platform/linux/webview.cpp", "#include \"app/app.hpp\"\n",
         "platform/linux/webview.cpp:1"},
        {"a contract includes a platform's folder", "platform/contracts/tip.hpp",
         "#include \"platform/linux/owned.hpp\"\n", "platform/contracts/tip.hpp:1"},
        {"a feature includes GTK", "lib/window/chat.cpp", "#include <gtk/gtk.h>\n", "lib/window/chat.cpp:1"},
        {"a new folder", "notes/notes.cpp", "// nothing\n", "notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Planted tree;
        std::ifstream in(tree.root / c.file);
        std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tree.write(c.file, c.text + before);
        int files = 0;
        auto found = check(tree.root, files);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].where, c.where);
    }
}
