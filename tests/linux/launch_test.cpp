// Known applications through the desktop's default handlers, and starting desktop entries.
#include <gtest/gtest.h>

#include "assistant/launch.hpp"
#include "assistant/operate.hpp"
#include "assistant/results.hpp"
#include "scratch.hpp"

namespace {

// GIO reads the XDG folders once per process, so the desktop these tests see is set up before
// anything runs: editors, a file manager, calculators and the default-handler choices.
struct Desktop {
    // Lives as long as the static `desktop`, since the variables set below point into it for the
    // whole run.
    scratch::Folder dir;
    Desktop() {
        std::string apps = dir / "data/applications/";
        // Each entry is named after its file and runs `true`, so only the extra line tells the
        // applications apart.
        auto entry = [&](const std::string& file, const std::string& extra) {
            scratch::put(apps + file, "[Desktop Entry]\nType=Application\nName=" + file + "\nExec=true %F\n" + extra);
        };
        entry("editor.desktop", "MimeType=text/plain;\n");
        // A second handler of the same type, so the expected editor has to come from the choice in
        // mimeapps.list.
        entry("other-editor.desktop", "MimeType=text/plain;\n");
        entry("files.desktop", "MimeType=inode/directory;\n");
        // Written before a-calc.desktop, yet the test expects a-calc, so the choice cannot follow
        // the order of creation.
        entry("b-calc.desktop", "Categories=Utility;Calculator;\n");
        entry("a-calc.desktop", "Categories=Calculator;Math;\n");
        entry("almost.desktop", "Categories=CalculatorLike;\n");
        scratch::put(dir / "config/mimeapps.list",
                     "[Default Applications]\ntext/plain=editor.desktop\ninode/directory=files.desktop\n");
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // Names a folder that is not created, which keeps the machine's installed applications out
        // of the choices.
        setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (dir / "none").c_str(), 1);
    }
};
// Built during static initialisation, so the variables are set before main starts the first test.
Desktop desktop;

commands::Answer launch(const std::string& id, const std::string& label = "quick") {
    return scratch::invoke("launch_known", {{"id", id}}, label);
}

}  // namespace

TEST(LaunchKnown, StartsTheDefaultHandlers) {
    scratch::Folder tools, home;
    scratch::Env irta_home("IRTA_HOME", home.str());
    scratch::Swap launcher(runner::Tool::launch, scratch::recorder(tools, "launch", tools / "args"));
    std::string apps = desktop.dir / "data/applications/";
    struct Row {
        std::string id;
        std::vector<std::string> args;
    } rows[] = {
        {"notes", {apps + "editor.desktop"}},
        {"files", {apps + "files.desktop", home.str()}},  // opened on the home folder
        {"calc", {apps + "a-calc.desktop"}},              // the first calculator by id
    };
    for (auto& r : rows) {
        unlink((tools / "args").c_str());
        auto a = launch(r.id);
        EXPECT_TRUE(a.ok) << r.id << ": " << a.error;
        EXPECT_TRUE(a.value.is_null()) << r.id;
        ASSERT_TRUE(scratch::appears(tools / "args")) << r.id;
        EXPECT_EQ(scratch::recorded(tools / "args"), r.args) << r.id;
    }
}

TEST(LaunchKnown, Refusals) {
    scratch::Folder tools;
    scratch::Swap launcher(runner::Tool::launch, scratch::recorder(tools, "launch", tools / "args"));
    EXPECT_EQ(launch("calc", "main").error, "Нет доступа");
    for (auto id : {"Calc", "calculator", "", "notes "}) EXPECT_EQ(launch(id).error, "Нет такого приложения") << id;
    usleep(50000);
    EXPECT_FALSE(scratch::exists(tools / "args"));
    scratch::Swap missing(runner::Tool::launch, tools / "missing");
    EXPECT_EQ(launch("notes").error, "Не удалось открыть приложение");
}

// No program is swapped here. The marker file exists only if the entry's Exec line really ran,
// which the answer text alone would not prove.
TEST(LaunchKnown, FoundApplicationsStartThroughTheRealLauncher) {
    scratch::Folder d;
    std::string marker = d / "started";
    std::string file = d / "marker.desktop";
    scratch::put(file, "[Desktop Entry]\nType=Application\nName=Marker\nExec=touch " + marker + "\n");
    assistant::set_results({{file, true}});
    auto a = assistant::operate({"quick", ""}, {{"path", file}, {"op", "open"}, {"old", ""}, {"new", ""}});
    EXPECT_EQ(a.value, "Запрос передан системе.");
    EXPECT_TRUE(scratch::appears(marker, 10));
}
