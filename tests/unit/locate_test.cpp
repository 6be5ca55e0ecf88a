// The `locate` command: its checks, the XDG roots, and RESULTS as the only key to later actions.
#include <gtest/gtest.h>

#include "assistant/locate.hpp"
#include "assistant/operate.hpp"
#include "assistant/results.hpp"
#include "lib/frame/commands.hpp"
#include "scratch.hpp"

using commands::json;

namespace {

// Runs `locate` over a throwaway home folder and checks which queries it refuses, which folders it
// searches and which paths later commands may use. Folders points the home and XDG variables at
// that scratch tree and writes a user-dirs file; its members are built in order, so dir must stay
// first, since the variables take their values from it. A test fills the tree, calls the command
// and compares the answer with assistant::results(), the list that decides what operate will edit.
// That list outlives a single call, and a new successful search replaces it.
struct Folders {
    scratch::Folder dir;
    scratch::Env home{"IRTA_HOME", dir.str()};
    scratch::Env config{"XDG_CONFIG_HOME", dir / ".config"};
    scratch::Env data{"XDG_DATA_HOME", dir / "data"};
    scratch::Env data_dirs{"XDG_DATA_DIRS", dir / "system/"};
    Folders() {
        scratch::put(dir / ".config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
                     "XDG_DOCUMENTS_DIR=\"" + dir / "elsewhere/Docs" + "\"\n"
                     "XDG_MUSIC_DIR=\"relative/ignored\"\n");
    }
};

commands::Answer call(const std::string& name, json args, const std::string& label = "quick") {
    return scratch::invoke(name, args, label);
}

}  // namespace

TEST(Locate, RefusesUnclearQueriesAndOtherWindows) {
    Folders h;
    std::string cyr150;
    // ё takes two bytes in UTF-8, so 150 of them make exactly 300: the limit counts bytes, not
    // letters. The padded row drops one letter and adds two spaces, 298 + 2 = 300.
    for (int i = 0; i < 150; ++i) cyr150 += "ё";
    struct Row {
        const char* name;
        std::string query;
        std::string label;
        bool ok;
    } rows[] = {
        {"another window", "report", "mascot", false},
        {"blank", " \t\u3000 ", "quick", false},
        {"301 bytes", cyr150 + "a", "quick", false},
        {"300 bytes", cyr150, "quick", true},
        {"300 bytes with padding counted", " " + cyr150.substr(2) + " ", "quick", true},
    };
    for (auto& r : rows) {
        auto a = call("locate", {{"query", r.query}, {"apps", false}}, r.label);
        EXPECT_EQ(a.ok, r.ok) << r.name;
        if (!r.ok) EXPECT_EQ(a.error, "Уточни название.") << r.name;
    }
}

TEST(Locate, SearchesTheUserFoldersAndRemembersExactlyItsAnswer) {
    Folders h;
    scratch::put(h.dir / "Рабочий стол/План.txt", "x");
    scratch::put(h.dir / "elsewhere/Docs/план работ.md", "x");
    scratch::put(h.dir / "Downloads/план.pdf", "x");       // no entry: the usual name, because it exists
    scratch::put(h.dir / "Documents/план.txt", "x");       // the configured folder wins over the usual one
    scratch::put(h.dir / "relative/ignored/план.mp3", "x");
    scratch::put(h.dir / "Desktop/план.txt", "x");
    scratch::put(h.dir / "Рабочий стол/\xff план.csv", "x");  // not UTF-8

    auto a = call("locate", {{"query", "план"}, {"apps", false}});
    ASSERT_TRUE(a.ok) << a.error;
    // The comparison is ordered, and kept[2] below relies on the same order. Plain path order
    // would not give it, since elsewhere would then come before the Cyrillic folder. Letter case
    // is ignored: план finds План.txt.
    json want = {h.dir / "Downloads/план.pdf", h.dir / "Рабочий стол/План.txt", h.dir / "Рабочий стол/\uFFFD план.csv",
                 h.dir / "elsewhere/Docs/план работ.md"};
    EXPECT_EQ(a.value, want);
    auto kept = assistant::results();
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[2].path, h.dir / "Рабочий стол/\xff план.csv");  // the file system's own bytes
    EXPECT_FALSE(kept[2].app);

    auto edit = [&](const std::string& path) {
        return assistant::operate({"quick", ""}, {{"path", path}, {"op", "append"}, {"old", ""}, {"new", "ещё"}});
    };
    EXPECT_TRUE(edit(h.dir / "Рабочий стол/План.txt").ok);
    // the display form of a name that is not UTF-8 is not the file's path
    EXPECT_EQ(edit(h.dir / "Рабочий стол/\uFFFD план.csv").error, "Повтори поиск");

    // an empty answer empties RESULTS: the earlier paths are unusable
    auto none = call("locate", {{"query", "..."}, {"apps", false}});
    // A query that matches nothing is still a success with an empty list, unlike the blank query,
    // which is refused.
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value, json::array());
    EXPECT_EQ(edit(h.dir / "Рабочий стол/План.txt").error, "Повтори поиск");
}

TEST(Locate, ApplicationSearchWalksTheXdgApplicationFolders) {
    Folders h;
    scratch::put(h.dir / "data/applications/calc-local.desktop", "[Desktop Entry]\nName=Калькулятор\n");
    scratch::put(h.dir / "system/applications/gnome/org.calc.desktop", "[Desktop Entry]\nName=Calculator\n");
    scratch::put(h.dir / "Рабочий стол/calculator.desktop", "[Desktop Entry]\nName=Calculator\n");
    // The first entry has calc in its file name but not in its Cyrillic Name; the second lies one
    // folder deeper, so the walk must descend. The entry on the desktop would match too, but lies
    // outside the application folders.
    auto a = call("locate", {{"query", "calc"}, {"apps", true}});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, json({h.dir / "data/applications/calc-local.desktop",
                             h.dir / "system/applications/gnome/org.calc.desktop"}));
    for (auto& f : assistant::results()) EXPECT_TRUE(f.app);
}
