// The selected-text reader: cleaning the selection and handing it to the panel.
#include "fixture.hpp"
#include "lib/window/selection.hpp"

// The count is of copies, not bytes: repeat("😀", 20000) is 80,000 bytes but 20,000 characters,
// which lets the cases tell a cut by characters from a cut by bytes. Zero copies give an empty
// string.
static std::string repeat(const std::string& s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

// The expected order is trim first, then cut to 11,000 characters: in the case of line feed, tab,
// space and 11,001 letters, the white space uses up none of the limit and exactly one letter is
// lost. A mask counts as a password only when nothing but its dots is left after trimming.
TEST(Selection, CleaningTrimsCutsAndHidesPasswords) {
    struct Case {
        const char* what;
        std::string raw, clean;
    } cases[] = {
        {"spaces and a trailing line feed", "   текст со словами\n", "текст со словами"},
        {"20,000 letters", std::string(20000, 'a'), std::string(11000, 'a')},
        {"emoji cut by characters", repeat("😀", 20000), repeat("😀", 11000)},
        {"the cut counts after trimming", "\n\t " + repeat("я", 11001), repeat("я", 11000)},
        {"quotes and backslashes kept", "say \"hi\" \\ there", "say \"hi\" \\ there"},
        {"a password's mask", "●●●●●●", ""},
        {"another mask with spaces", " •••• \n", ""},
        {"a mask within words is text", "пароль: ●●●", "пароль: ●●●"},
        {"invalid UTF-8 becomes U+FFFD", "a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"only white space", " \u00a0\u2003\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::clean_selection(c.raw), c.clean);
    }
}

TEST(Selection, ReaderOpensThePanelAndHandsOverTheText) {
    struct Case {
        std::optional<std::string> selected;
        const char* script;
    } cases[] = {
        {"  a \"quoted\" \\ line\n", R"(window.irtaSelection?.("a \"quoted\" \\ line"))"},
        {std::nullopt, R"(window.irtaSelection?.(""))"},
    };
    for (const auto& c : cases) {
        fake::fresh();
        // "quick" is left out of the second list, so its visibility below has to come from
        // read_selection.
        fake::windows({"mascot", "quick"}, {"mascot"});
        fake::desktop().selection = c.selected;
        app::read_selection();
        EXPECT_TRUE(fake::win("quick").visible);
        EXPECT_EQ(fake::scripts_in("quick").back(), c.script);
    }
    fake::fresh();
    fake::desktop().selection = "text";
    app::read_selection();  // no panel: the text is dropped
    EXPECT_TRUE(fake::state().scripts.empty());
}
