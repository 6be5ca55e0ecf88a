// The tray menu: its structure, what its items do, quiet mode and start at login.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fixture.hpp"
#include "lib/window/autostart.hpp"
#include "lib/window/tray_menu.hpp"

namespace fs = std::filesystem;

// Points the autostart folder at a fresh temporary configuration folder.
struct ConfigHome {
    fs::path dir;
    ConfigHome() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/irta-tray-XXXXXX";
        dir = mkdtemp(pattern);
        // The last argument replaces a value already in the environment. Tests declare ConfigHome
        // before they build the tray, so the start at login state is read from this folder.
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~ConfigHome() {
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir);
    }
};

// Writes one line per item, depth first, with two more spaces for each level. An item without an
// id shows "-", and " [ ]" marks the check kind, not whether it is checked, so tests read that
// state separately.
static std::string flatten(const std::vector<tray::Item>& items, const std::string& indent = "") {
    std::string out;
    for (const auto& i : items) {
        out += indent + (i.id.empty() ? "-" : i.id) + " " + i.text + (i.kind == tray::Kind::check ? " [ ]" : "") + "\n";
        out += flatten(i.items, indent + "  ");
    }
    return out;
}

TEST(Tray, MenuStructure) {
    ConfigHome home;
    fake::fresh();
    ASSERT_TRUE(app::build_tray());
    EXPECT_EQ(fake::desktop().tooltip, "Ирта AI");
    // One string compares order, nesting, ids, texts and kinds together.
    EXPECT_EQ(flatten(fake::desktop().menu),
              "chat Открыть чат\n"
              "look Студия Ирты\n"
              "- Инструменты\n"
              "  quick Быстрый вопрос\n"
              "  grab Текст из приложения · Alt + Shift + X\n"
              "- Управление\n"
              "  show Показать Ирту в углу\n"
              "  hide Скрыть маскота\n"
              "  center Вернуть маскота в центр\n"
              "  quiet Не беспокоить [ ]\n"
              "  boot Запускать при входе [ ]\n"
              "quit Завершить работу Ирты\n");
    EXPECT_FALSE(fake::item("quiet")->checked);
}

TEST(Tray, ItemsActOnTheWindows) {
    // Each row lists log entries that must appear and the window state after the click. The
    // "unknown" row does nothing and so shows the starting state: mascot visible, quick and main
    // hidden, studio present.
    struct Case {
        const char* id;
        std::vector<std::string> log;
        bool mascot_visible, quick_visible, main_visible, studio_exists;
    } cases[] = {
        {"chat", {"show main", "focus main"}, true, false, true, true},
        {"quick", {"show quick", "focus quick"}, true, true, false, false},
        {"show", {"position mascot 2564,1344", "show mascot"}, true, false, false, true},
        {"center", {"center mascot", "show mascot"}, true, false, false, true},
        {"hide", {"destroy appearance", "hide mascot"}, false, false, false, false},
        {"unknown", {}, true, false, false, true},
    };
    ConfigHome home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fake::fresh();
        // The first list creates the windows, the second names those that start visible.
        fake::windows({"mascot", "quick", "main", "appearance"}, {"mascot"});
        ASSERT_TRUE(app::build_tray());
        fake::click(c.id);
        // Looks only for presence; neither the order nor further entries are checked.
        for (auto& e : c.log) EXPECT_TRUE(fake::logged(e)) << e;
        EXPECT_EQ(fake::win("mascot").visible, c.mascot_visible);
        EXPECT_EQ(fake::win("quick").visible, c.quick_visible);
        EXPECT_EQ(fake::win("main").visible, c.main_visible);
        EXPECT_EQ(shell::exists("appearance"), c.studio_exists);
        // "center" must leave placing to the centring call; a position call as well would move the
        // mascot to fixed coordinates, as "show" does with 2564,1344.
        if (std::string(c.id) == "center") {
            EXPECT_TRUE(fake::logged_with("position mascot").empty());
        }
    }
    fake::click("quit");
    EXPECT_EQ(fake::state().exit_status, 0);
}

TEST(Tray, QuietPutsTheMascotAwayAndBringsItBackToTheCorner) {
    ConfigHome home;
    fake::fresh();
    fake::windows({"mascot", "quick", "main", "appearance"}, {"mascot"});
    // Starts away from the corner, so ending at 2564,1344 proves that the mascot was placed anew
    // and not just shown where it had been.
    fake::win("mascot").rect = {10, 10, 208, 208};
    ASSERT_TRUE(app::build_tray());
    fake::click("quiet");
    EXPECT_FALSE(fake::win("mascot").visible);
    EXPECT_FALSE(shell::exists("appearance"));
    // The first script each remaining window receives must be the quiet notice, including the
    // mascot that has just been hidden. The studio is already destroyed and has no page to tell.
    for (const char* l : {"main", "quick", "mascot"})
        EXPECT_EQ(fake::scripts_in(l).front(), "window.irtaQuiet=true;window.quietChange?.()") << l;
    fake::click("quiet");
    EXPECT_TRUE(fake::win("mascot").visible);
    EXPECT_EQ(fake::win("mascot").rect.x, 2564);
    EXPECT_EQ(fake::win("mascot").rect.y, 1344);
    EXPECT_TRUE(fake::logged("position mascot 2564,1344"));
    // Takes the last script, since the notice from the first click is still recorded before it.
    for (const char* l : {"main", "quick"})
        EXPECT_EQ(fake::scripts_in(l).back(), "window.irtaQuiet=false;window.quietChange?.()") << l;
}

TEST(Tray, StartAtLoginFollowsTheSystemAfterEveryClick) {
    ConfigHome home;
    fake::fresh();
    ASSERT_TRUE(app::build_tray());
    // Taken after ConfigHome has set the variable, so the path lies in the temporary folder.
    const auto entry = autostart::entry_path();
    EXPECT_EQ(entry, (home.dir / "autostart/irta-ai.desktop").string());
    EXPECT_FALSE(fake::item("boot")->checked);
    fake::click("boot");
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(fake::item("boot")->checked);
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The leading line break makes sure the key starts a line, and the slash that the command is
    // an absolute path.
    EXPECT_NE(text.find("\nExec=/"), std::string::npos);
    EXPECT_NE(text.find("\nName=Ирта AI\n"), std::string::npos);
    fake::click("boot");
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fake::item("boot")->checked);

    // An entry switched off in place by the desktop counts as off, and the menu starts from it.
    fs::create_directories(home.dir / "autostart");
    // The entry file exists here yet must read as off, so its presence alone does not decide. The
    // next click has to turn it on again.
    std::ofstream(entry) << "[Desktop Entry]\nHidden=true\n";
    EXPECT_EQ(autostart::enabled(), false);
    fake::click("boot");
    EXPECT_EQ(autostart::enabled(), true);
    EXPECT_TRUE(fake::item("boot")->checked);
}

TEST(Tray, UnreadableStartAtLoginStaysUnchecked) {
    ConfigHome home;
    // With a plain file in place of the folder, no path below it can be opened. That gives
    // nullopt, "cannot tell", which is distinct from a known false.
    std::ofstream(home.dir / "autostart") << "a file where the folder should be";
    fake::fresh();
    ASSERT_TRUE(app::build_tray());
    EXPECT_EQ(autostart::enabled(), std::nullopt);
    EXPECT_FALSE(fake::item("boot")->checked);
    fake::click("boot");  // the mark flips, the handler puts it back
    EXPECT_FALSE(fake::item("boot")->checked);
    // The failed click must not have replaced the blocking file with a folder.
    EXPECT_TRUE(fs::is_regular_file(home.dir / "autostart"));
}
