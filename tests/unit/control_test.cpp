// control_ui: its checks in order, links for `site` and `search`, and the interface helper.
#include <gtest/gtest.h>

#include "assistant/control.hpp"
#include "fake_shell.hpp"
#include "scratch.hpp"

namespace {

// One text for two failures: the helper ran and reported an error, or it could not be started.
const std::string not_pressed =
    "Не удалось однозначно определить кнопку. Укажи окно и точное название. "
    "На Mac проверь «Универсальный доступ» и «Автоматизацию».";

// The default label is the quick panel, the window that may use this command; a row passes another
// label to test the refusal.
commands::Answer control(const std::string& op, const std::string& value, const std::string& target = "",
                         const std::string& label = "quick") {
    return scratch::invoke("control_ui", {{"op", op}, {"value", value}, {"target", target}}, label);
}

}  // namespace

TEST(ControlUi, LinksHandedToTheBrowser) {
    scratch::Folder tools;
    scratch::Swap browser(runner::Tool::open, scratch::recorder(tools, "open", tools / "args"));
    const std::string site_needed = "Нужен адрес сайта", check = "Проверь адрес";
    struct Row {
        std::string op, value;
        std::string link;  // what the browser gets, or empty with `error`
        std::string error = {};
    } rows[] = {
        {"site", "example.com", "https://example.com/"},
        {"site", "https://https://Example.COM/путь?q=1 2&x='y'#часть",
         "https://example.com/%D0%BF%D1%83%D1%82%D1%8C?q=1%202&x=%27y%27#%D1%87%D0%B0%D1%81%D1%82%D1%8C"},
        {"site", "http://example.com", "", site_needed},  // the host is the word http
        {"site", "user@example.com", "", site_needed},
        {"site", "user:secret@example.com/", "", site_needed},
        {"site", "пример.рф", "https://xn--e1afmkfd.xn--p1ai/"},
        {"site", "example.com:8080/a", "https://example.com:8080/a"},
        {"site", "example.com:443", "https://example.com/"},
        {"site", "example.com:99999", "", check},
        {"site", "exa mple.com", "", check},
        {"site", "localhost", "", site_needed},
        {"site", "[::1]:8080", "", site_needed},
        {"site", "[::1", "", check},
        {"site", "0x7f.1", "https://127.0.0.1/"},
        {"site", "300.1.1.1", "", check},
        {"site", "ex%41mple.com\\a\\..\\b/./c", "https://example.com/b/c"},
        {"site", "exam\tple.com\n", "https://example.com/"},  // tabs and line breaks are dropped
        {"site", "-example.com", "https://-example.com/"},  // the link begins with https:// all the same
        {"search", "погода в москве",
         "https://yandex.ru/search/?text=%D0%BF%D0%BE%D0%B3%D0%BE%D0%B4%D0%B0+%D0%B2+%D0%BC%D0%BE%D1%81%D0%BA%D0%B2%D0%B5"},
        {"search", "a+b&c=d #x*-._~", "https://yandex.ru/search/?text=a%2Bb%26c%3Dd+%23x*-._%7E"},
        {"search", "-rf", "https://yandex.ru/search/?text=-rf"},
    };
    for (auto& r : rows) {
        // Without this, a record left by an earlier row would satisfy the wait below.
        unlink((tools / "args").c_str());
        // The target is passed on purpose: it must have no effect on links.
        auto a = control(r.op, r.value, "ignored");
        if (!r.error.empty()) {
            EXPECT_EQ(a.error, r.error) << r.value;
            continue;
        }
        EXPECT_EQ(a.value, "Ссылка передана браузеру.") << r.value;
        ASSERT_TRUE(scratch::appears(tools / "args")) << r.value;
        EXPECT_EQ(scratch::recorded(tools / "args"), std::vector<std::string>{r.link}) << r.value;
    }
    // Replaces the recorder for the rest of the test with a path where no program exists.
    scratch::Swap gone(runner::Tool::open, tools / "missing");
    EXPECT_EQ(control("site", "example.com").error, "Не удалось запустить браузер");
}

// The first row is wrong in two ways, window and operation, and must get the text for the window.
// Limits are in bytes, 1024 for the value and 128 for the target, both inclusive. A leading dash
// is refused for click and nav, whose texts become helper arguments, but not in a target that
// `site` ignores.
TEST(ControlUi, ChecksComeFirstAndInOrder) {
    scratch::Folder tools;
    scratch::Swap helper(runner::Tool::ui, scratch::recorder(tools, "ui", tools / "ui.args"));
    scratch::Swap browser(runner::Tool::open, scratch::recorder(tools, "open", tools / "open.args"));
    const std::string unclear = "Уточни команду", no_such = "Нет такой команды";
    struct Row {
        const char* name;
        std::string op, value, target, label = "quick";
        std::string answer;
    } rows[] = {
        {"another window, unknown op", "bogus", "x", "", "main", unclear},
        {"empty value", "click", "", "", "quick", unclear},
        {"value of 1025 bytes", "search", std::string(1025, 'a'), "", "quick", unclear},
        {"target of 129 bytes", "search", "a", std::string(129, 't'), "quick", unclear},
        {"NUL in the value", "search", std::string("a\0b", 3), "", "quick", unclear},
        {"NUL in the target", "click", "OK", std::string("Firefox\0x", 9), "quick", unclear},
        {"unknown op", "CLICK", "OK", "", "quick", no_such},
        {"unknown browser key", "nav", "home", "", "quick", no_such},
        {"value like an option", "click", "-OK", "", "quick", no_such},
        {"target like an option", "nav", "tab", "-Firefox", "quick", no_such},
        {"value of 1024 bytes", "search", std::string(1024, 'a'), "", "quick", "Ссылка передана браузеру."},
        {"target of 128 bytes, ignored", "site", "a.ru", "-" + std::string(127, 't'), "quick",
         "Ссылка передана браузеру."},
    };
    for (auto& r : rows) {
        unlink((tools / "open.args").c_str());
        // said gives one string for a success or an error, so both kinds share the answer column.
        EXPECT_EQ(scratch::said(control(r.op, r.value, r.target, r.label)), r.answer) << r.name;
        if (r.answer == "Ссылка передана браузеру.") EXPECT_TRUE(scratch::appears(tools / "open.args")) << r.name;
    }
    // Checked once after all rows: none of them may have started the interface helper.
    EXPECT_FALSE(scratch::exists(tools / "ui.args"));
}

TEST(ControlUi, HelperRunsWhileThePanelStepsAside) {
    scratch::Folder tools;
    struct Row {
        std::string op, value, target;
        int exit;
        std::string answer;
    } rows[] = {
        {"click", "Сохранить", "", 0, "Действие выполнено."},
        {"nav", "refresh", "Firefox", 0, "Действие выполнено."},
        {"click", "Сохранить", "gedit", 1, not_pressed},
    };
    for (auto& r : rows) {
        // Clears the window log, so each row sees only its own hide and show.
        fake::reset();
        unlink((tools / "ui.args").c_str());
        scratch::Swap helper(runner::Tool::ui, scratch::recorder(tools, "ui", tools / "ui.args", r.exit));
        EXPECT_EQ(scratch::said(control(r.op, r.value, r.target)), r.answer) << r.op;
        // The arguments go in the order value, target, operation; an empty target is still passed,
        // which keeps the positions fixed. No wait is needed here, because the answer depends on
        // the helper's exit code and so comes after it has finished.
        EXPECT_EQ(scratch::recorded(tools / "ui.args"), (std::vector<std::string>{r.value, r.target, r.op}));
        // The panel is hidden before and shown again after, also when the helper fails with exit
        // code 1.
        EXPECT_EQ(fake::state().log, (std::vector<std::string>{"hide quick", "show quick"}));
    }
    fake::reset();
    scratch::Swap missing(runner::Tool::ui, tools / "missing");
    EXPECT_EQ(control("click", "OK").error, not_pressed);
    // Even when the helper cannot be started, the panel must come back.
    EXPECT_EQ(fake::state().log, (std::vector<std::string>{"hide quick", "show quick"}));
}
