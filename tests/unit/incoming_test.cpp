// Files opened with the application: the one-slot hand-over and `incoming` on real files.
#include <gtest/gtest.h>

#include <functional>

#include "lib/window/incoming.hpp"
#include "fixture.hpp"
#include "app/app.hpp"
#include "scratch.hpp"

using scratch::error_of;
using scratch::invoke;

namespace {

// Runs the `incoming` command on real files in a scratch folder. A test puts a path into the
// one-file slot with receive_file or app::open_files; take() then invokes the command as a named
// window, the quick panel unless told otherwise. The answer is the file's name with its contents
// in base64, an error text, or null when the slot is empty. The slot is shared by the whole
// process, so SetUp drains it before each test.
struct IncomingTest : ::testing::Test {
    scratch::Folder dir;
    void SetUp() override {
        fake::reset();
        // Taking the file empties the slot, so a path left by an earlier test cannot answer the
        // first take() here.
        assistant::take_file();
    }
    commands::Answer take(const std::string& label = "quick") { return invoke("incoming", commands::json::object(), label); }
};

TEST_F(IncomingTest, ReadsOnlyAcceptedKindsWithinTheirLimits) {
    namespace fs = std::filesystem;
    struct Case {
        std::string what;
        std::function<std::string(scratch::Folder&)> make;  // the path handed over
        std::string error;                                  // "" when the file is attached
    };
    // Name and size are captured by value because the returned maker runs later, in the loop, when
    // this call's parameters are gone.
    auto file = [](std::string name, std::size_t size) {
        return [=](scratch::Folder& d) { return d.write(name, scratch::pattern(size)); };
    };
    const Case cases[] = {
        {"11 MB picture, upper-case extension", file("Photo.PNG", 11'000'000), ""},
        {"picture at its limit", file("edge.jpeg", 12'000'000), ""},
        {"picture one byte over", file("big.png", 12'000'001), "Файл слишком большой или недоступен"},
        {"text at its limit", file("notes.md", 44'000), ""},
        {"text one byte over", file("notes.MD", 44'001), "Файл слишком большой или недоступен"},
        {"empty text", file("empty.log", 0), ""},
        {"pdf", file("a.pdf", 10), "Выбери изображение или текстовый файл"},
        {"docx", file("a.docx", 10), "Выбери изображение или текстовый файл"},
        {"no extension", file("README", 10), "Выбери изображение или текстовый файл"},
        {"dot name only", file(".png", 10), "Выбери изображение или текстовый файл"},
        {"extension not UTF-8", file("x.\xff", 10), "Выбери изображение или текстовый файл"},
        {"link to a real picture",
         [](scratch::Folder& d) {
             // The target has an accepted extension and only four bytes, so the link itself is the
             // one reason left for a refusal.
             d.write("real.png", "\x89PNG");
             fs::create_symlink(d.path("real.png"), d.path("pic.png"));
             return d.path("pic.png");
         },
         "Файл слишком большой или недоступен"},
        {"folder named like text", [](scratch::Folder& d) { return d.dir("dir.txt"); },
         "Файл слишком большой или недоступен"},
        {"missing file", [](scratch::Folder& d) { return d.path("gone.txt"); }, "Файл недоступен"},
        {"no last component", [](scratch::Folder&) { return std::string("/"); }, "Нет имени"},
        {"pipe named like text",
         [](scratch::Folder& d) {
             ::mkfifo(d.path("pipe.txt").c_str(), 0600);
             // Nobody writes to this pipe: a plain blocking open for reading would hang the test
             // here instead of failing it.
             return d.path("pipe.txt");
         },
         "Файл слишком большой или недоступен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.make(dir);
        assistant::receive_file(path);
        auto a = take();
        EXPECT_EQ(error_of(a), c.error);
        if (c.error.empty()) {
            // Stops the test before the indexing below if the answer is not a name and contents
            // pair.
            ASSERT_TRUE(a.value.is_array());
            EXPECT_EQ(a.value[0], fs::path(path).filename().string());
            EXPECT_EQ(base64::decode(a.value[1].get<std::string>()), scratch::slurp(path));
        }
        // Whatever happened, the slot is empty afterwards.
        EXPECT_TRUE(take().value.is_null());
    }
}

TEST_F(IncomingTest, NameThatIsNotUtf8IsReplacedNotRefused) {
    // \xe9 starts a multi-byte UTF-8 sequence, but a dot follows, so this one byte becomes U+FFFD,
    // the three bytes ef bf bd.
    std::string path = dir.write("caf\xe9.txt", "bonjour");
    assistant::receive_file(path);
    auto a = take();
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value[0], "caf\xef\xbf\xbd.txt");
    // dump() throws on a string that is not valid UTF-8, so the name has to be repaired before it
    // enters the answer.
    EXPECT_NO_THROW(a.value.dump());
}

TEST_F(IncomingTest, SlotHoldsTheLatestFileAndIsTakenOnlyByTheQuickPanel) {
    std::string first = dir.write("first.txt", "1");
    std::string second = dir.write("second.txt", "22");
    assistant::receive_file(first);
    assistant::receive_file(second);
    // A refused window must leave the slot alone: the quick panel still gets the second file after
    // these two attempts.
    EXPECT_EQ(error_of(take("main")), "Нет доступа");
    EXPECT_EQ(error_of(take("mascot")), "Нет доступа");
    auto a = take();
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value, commands::json::array({"second.txt", "MjI="}));
    EXPECT_TRUE(take().value.is_null());
}

TEST_F(IncomingTest, ReceivingOpensThePanelAsTheBarBesideTheMascotAndAsksItToImport) {
    fake::windows({"mascot", "quick"}, {"mascot"});
    fake::win("mascot").rect = {1500, 800, 104, 104};
    fake::win("quick").rect = {0, 0, 438, 410};  // left grown the last time
    assistant::receive_file(dir.write("a.txt", "x"));
    EXPECT_TRUE(fake::win("quick").visible);
    EXPECT_TRUE(fake::win("quick").focused);
    EXPECT_TRUE(fake::logged("unminimize quick"));
    EXPECT_EQ(fake::win("quick").rect, (shell::Rect{1500 - 438 - 12, 800 + 52 - 34, 438, 68}));
    EXPECT_EQ(fake::scripts_in("quick"),
              (std::vector<std::string>{"window.foldMini?.(true)", "window.starShown40?.(true)",
                                        "document.querySelector('#ask')?.focus()", assistant::import_script}));
}

TEST_F(IncomingTest, WithoutThePanelTheFileWaitsForItsNextLoad) {
    std::string path = dir.write("a.txt", "x");
    assistant::receive_file(path);
    EXPECT_TRUE(fake::state().log.empty());
    EXPECT_EQ(take().value, commands::json::array({"a.txt", "eA=="}));
}

TEST_F(IncomingTest, OpenEventHandsOverOnlyItsFirstLocalFile) {
    std::string a = dir.write("a.png", "A");
    std::string b = dir.write("b.png", "B");
    // The web address and the file on another host are passed over. Receiving both local files
    // would leave b in the slot, since the latest one wins.
    app::open_files({"https://example.com/x.png", "file://elsewhere.example/y.png", "file://" + a, "file://" + b});
    EXPECT_EQ(assistant::take_file(), a);
    app::open_files({"https://example.com/x.png", "mailto:x@example.com"});
    EXPECT_EQ(assistant::take_file(), std::nullopt);
}

}  // namespace
