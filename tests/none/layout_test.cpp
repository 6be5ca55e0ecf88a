// The host logic and the contracts include no desktop library and no platform's folder, so the
// logic builds anywhere and a port touches only its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

TEST(Layout, TheCoreIncludesNoDesktopAndNoPlatformFolder) {
    const std::filesystem::path src = std::filesystem::path(IRTA_SOURCE_DIR) / "src";
    const std::regex include(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
    const std::regex desktop(R"re(^(glib|gio|gtk|gdk|gdk-pixbuf|X11|webkit2?|libsoup|atspi|libayatana-appindicator|cairo|dbus)/|^(glib|glib-object|gio|gtk|cairo)\.h$|^platform/(linux|none)/)re");
    int files = 0;
    for (const char* room : {"lib", "assistant", "catalog", "screen", "cloud", "share59", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(src / room)) {
            const auto& path = entry.path();
            // the contracts are the top of src/platform; its subfolders are the platforms
            if (std::string(room) == "platform" && path.parent_path() != src / "platform") continue;
            if (!entry.is_regular_file()) continue;
            ++files;
            std::ifstream in(path);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (std::regex_search(line, m, include) && std::regex_search(m[1].str(), desktop))
                    ADD_FAILURE() << path.lexically_relative(src).string() << ":" << n << ": " << line;
            }
        }
    }
    EXPECT_GT(files, 50);
}
