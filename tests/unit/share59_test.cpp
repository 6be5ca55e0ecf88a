// The shared folder on real files: the grant, the search rules, and files that change under it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>

#include "fake_chooser.hpp"
#include "scratch.hpp"
#include "share59/share59.hpp"

using chooser::Outcome;
using scratch::error_of;
using scratch::invoke;
namespace fs = std::filesystem;

namespace {

// Exercises the two commands share_folder and shared_document on a real scratch folder, with just
// the chooser faked. The first stores a grant, one folder path kept for the whole process; the
// second searches that folder and returns a document's name and Base64 data. Most tests grant
// first and then fetch through the commands, while the last one calls find and serve separately to
// change files between them. The two strings here are error texts that several expectations share.
const std::string several = "Уточни полное имя файла и повтори просьбу. Нашла несколько вариантов — ";
const std::string none = "Не нашла документ в разрешённой папке. Проверь имя и расширение.";

struct ShareTest : ::testing::Test {
    scratch::Folder dir;
    // The grant is stored as a canonical path, so the expected value must be canonical too, even
    // where the system's temporary folder is reached through a link.
    std::string folder = fs::canonical(dir.root).string() + "/Общая";

    void SetUp() override { fs::create_directories(folder); }
    // The grant outlives the fixture, so it is turned off here; otherwise the next test would
    // start with a folder that no longer exists.
    void TearDown() override { invoke("share_folder", {{"enable", false}}, "quick"); }

    // Prepares the fake chooser's answer and then turns sharing on. The optional while_open hook
    // is for things that happen while the chooser is still on screen.
    commands::Answer share(chooser::Choice choice, std::function<void()> while_open = {}) {
        fake_chooser::answer(std::move(choice), std::move(while_open));
        return invoke("share_folder", {{"enable", true}}, "quick");
    }
    // A failed ASSERT leaves just this helper, not the test that called it.
    void grant() { ASSERT_TRUE(share({Outcome::chosen, folder}).ok); }
    commands::Answer fetch(const std::string& query, const std::string& label = "quick") {
        return invoke("shared_document", {{"query", query}}, label);
    }
    std::string put(const std::string& name, const std::string& bytes) {
        return dir.write("Общая/" + name, bytes);
    }
    // The names the file system lists, in its order.
    std::vector<std::string> listing() {
        // readdir gives names in no promised order, and the messages under test follow that order,
        // so expectations are built from this list instead of a sorted one.
        std::vector<std::string> r;
        DIR* d = ::opendir(folder.c_str());
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") r.push_back(e->d_name);
        ::closedir(d);
        return r;
    }
};

// Different spellings of one folder must give the same grant. A refused, cancelled or failed
// choice must leave no grant at all, even though one existed before.
TEST_F(ShareTest, ChoosingAFolderGrantsItsCanonicalPath) {
    fs::create_symlink(folder, dir.path("ярлык"));
    dir.write("file.txt", "x");
    struct Case {
        std::string what;
        chooser::Choice choice;
        std::string answer;  // the folder name, or the error text
        std::optional<std::string> grant;
    };
    // The name that ends in a line feed shows that the chosen path is taken as it is, without
    // trimming. The cancelled row carries a valid path on purpose: the outcome decides, not the
    // path.
    const Case cases[] = {
        {"a folder", {Outcome::chosen, folder}, "Общая", folder},
        {"through a link", {Outcome::chosen, dir.path("ярлык")}, "Общая", folder},
        {"with a trailing separator", {Outcome::chosen, folder + "/"}, "Общая", folder},
        {"whose name ends in a line feed", {Outcome::chosen, dir.dir("строка\n")}, "строка\n",
         fs::canonical(dir.root).string() + "/строка\n"},
        {"with dot segments", {Outcome::chosen, folder + "/../Общая/."}, "Общая", folder},
        {"the root folder", {Outcome::chosen, "/"}, "Выбери отдельную папку", std::nullopt},
        {"cancelled", {Outcome::cancelled, folder}, "Папка не выбрана", std::nullopt},
        {"a relative path", {Outcome::chosen, "Общая"}, "Папка не выбрана", std::nullopt},
        {"a file", {Outcome::chosen, dir.path("file.txt")}, "Папка не выбрана", std::nullopt},
        {"a missing folder", {Outcome::chosen, dir.path("нет")}, "Папка не выбрана", std::nullopt},
        {"no local path", {Outcome::chosen, ""}, "Папка не выбрана", std::nullopt},
        {"no chooser", {Outcome::failed, ""}, "Не удалось выбрать папку", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grant();  // a grant from before never survives a new choice
        auto a = share(c.choice);
        EXPECT_EQ(a.ok ? a.value.get<std::string>() : error_of(a), c.answer);
        EXPECT_EQ(a.ok, c.grant.has_value());
        EXPECT_EQ(share59::root(), c.grant);
        EXPECT_EQ(fake_chooser::last_prompt(), share59::chooser_prompt);
    }
}

// The chooser is prepared with a valid folder, so had it been opened, the grant would have come
// back and the fetch would have succeeded.
TEST_F(ShareTest, TurningOffClearsTheGrantWithoutAChooser) {
    put("a.txt", "a");
    grant();
    fake_chooser::answer({Outcome::chosen, folder});
    auto a = invoke("share_folder", {{"enable", false}}, "quick");
    EXPECT_EQ(a.value, "");
    EXPECT_EQ(fake_chooser::shown(), 0);
    EXPECT_EQ(error_of(fetch("a.txt")), "Папка не подключена");
}

// The label is checked before the request acts: a refused "off" from another window leaves the
// grant in place, which the last line confirms.
TEST_F(ShareTest, OtherWindowsAreRefusedAndLeaveTheGrantAlone) {
    put("a.txt", "a");
    grant();
    for (const char* label : {"main", "mascot", "appearance"}) {
        EXPECT_EQ(error_of(invoke("share_folder", {{"enable", false}}, label)), "Нет доступа");
        EXPECT_EQ(error_of(fetch("a.txt", label)), "Нет доступа");
    }
    EXPECT_EQ(share59::root(), folder);
}

// The hook turns sharing off while the chooser is open. The choice is stored after the chooser
// closes, so it is the later event and wins.
TEST_F(ShareTest, ChoiceMadeWhileTurnedOffElsewhereIsStillStored) {
    auto a = share({Outcome::chosen, folder}, [] { invoke("share_folder", {{"enable", false}}, "quick"); });
    EXPECT_EQ(a.value, "Общая");
    EXPECT_EQ(share59::root(), folder);
}

// Fills the folder with documents that may be served and near misses that may not, then looks each
// up by name. A file that breaks a rule of the listing is reported as not found, while a bad size
// gets its own error.
TEST_F(ShareTest, ServesOnlyPlainTopLevelDocuments) {
    const std::string docx = scratch::pattern(3000);
    put("Отчёт.docx", docx);
    put("отчёт-2.docx", "2");
    put("plan.md", "# plan");
    put("старый plan.md", "# old");
    put("Скан.PNG", "\x89PNG\r\n\x1a\n");
    put(".secret.docx", "s");
    put("~$temp.docx", "t");
    // The limit on a name is 150 bytes with its extension: 147 + 4 = 151 is passed over, 146 + 4 =
    // 150 is found.
    std::string long_name(147, 'a');
    put(long_name + ".pdf", "long");   // 151 bytes
    put(std::string(146, 'b') + ".pdf", "fits");  // 150 bytes
    put("notes.rtf", "r");
    dir.dir("Общая/x.pdf");
    put("sub/inner.pdf", "inner");
    dir.write("outside.pdf", "secret");
    // Both names lead to a file that lives outside the folder. The symbolic link shows this by its
    // type, the hard link just by its link count of 2.
    fs::create_symlink(dir.path("outside.pdf"), folder + "/link.pdf");
    fs::create_hard_link(dir.path("outside.pdf"), folder + "/hard.pdf");
    put("empty.txt", "");
    // 10 × 1024 × 1024 bytes, the largest size served; the next file has one byte more.
    put("exact.pdf", scratch::pattern(10'485'760));
    put("over.pdf", scratch::pattern(10'485'761));
    grant();

    struct Case {
        std::string query;
        std::string error;  // "" when served
        std::string name;   // the served name
    };
    // Queries are trimmed and compared without regard to case, in Cyrillic too. "plan.md" also
    // occurs in "старый plan.md", but a full match wins. "ы" is refused as too short although it
    // takes two bytes, so length is counted in characters. A separator, a colon or a leading dot
    // is refused before the search.
    const Case cases[] = {
        {"отчёт.docx", "", "Отчёт.docx"},
        {"  Отчёт.DOCX  ", "", "Отчёт.docx"},
        {"\tОТЧЁТ.docx\n", "", "Отчёт.docx"},
        {"plan.md", "", "plan.md"},  // exact beats the other match
        {"скан", "", "Скан.PNG"},
        {std::string(146, 'b'), "", std::string(146, 'b') + ".pdf"},
        {"x", "Уточни название документа", ""},
        {"  ы  ", "Уточни название документа", ""},
        {"../x", "Уточни название документа", ""},
        {"a/b", "Уточни название документа", ""},
        {"c:", "Уточни название документа", ""},
        {"a\\b", "Уточни название документа", ""},
        {".secret.docx", "Уточни название документа", ""},
        {"secret.docx", none, ""},
        {"~$temp.docx", none, ""},
        {long_name + ".pdf", none, ""},
        {"notes.rtf", none, ""},
        {"x.pdf", none, ""},
        {"inner.pdf", none, ""},
        {"link.pdf", none, ""},
        {"hard.pdf", none, ""},
        {"empty.txt", "Нужен непустой файл до 10 МБ", ""},
        {"exact.pdf", "", "exact.pdf"},
        {"over.pdf", "Нужен непустой файл до 10 МБ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto a = fetch(c.query);
        EXPECT_EQ(error_of(a), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(a.value["name"], c.name);
            // Decoding the answer and comparing it with the file on disk proves that the bytes
            // arrive unchanged, for the largest file as well.
            EXPECT_EQ(base64::decode(a.value["data"].get<std::string>()), scratch::slurp(folder + "/" + c.name));
        }
    }

    // Both reports, in the order the folder lists them.
    std::string both = several;
    // "отчёт" is a full match for neither file and a part of both names, so the request is
    // ambiguous and both are reported.
    for (const auto& n : listing())
        if (n == "Отчёт.docx" || n == "отчёт-2.docx") both += (both == several ? "" : ", ") + n;
    EXPECT_EQ(error_of(fetch("отчёт")), both);
}

// Nine files match, but the message stops after six names, so a common word cannot make it grow
// without end.
TEST_F(ShareTest, ManyMatchesNameTheFirstSixListed) {
    for (int i = 1; i <= 9; ++i) put("счёт " + std::to_string(i) + ".pdf", "p");
    grant();
    std::string expected = several;
    int n = 0;
    for (const auto& name : listing()) {
        if (n == 6) break;
        expected += (n++ ? ", " : "") + name;
    }
    EXPECT_EQ(error_of(fetch("счёт")), expected);
}

// The grant itself remains after the folder is gone; the error comes from opening the folder for
// the search.
TEST_F(ShareTest, FolderGoneAfterTheGrantCannotBeListed) {
    grant();
    fs::remove_all(folder);
    EXPECT_EQ(error_of(fetch("a.txt")), "Папка недоступна");
}

// find and serve are called one after the other with a change in between, which the command gives
// no chance to do. Whatever changed, the answer is the same error and carries no content.
TEST_F(ShareTest, ChangesBetweenListingAndReadingServeNothing) {
    struct Case {
        std::string what;
        std::function<void(ShareTest&)> meanwhile;
    };
    // rename puts the new entry under the old name in one step, so the name stays present
    // throughout and just what it refers to differs. A second hard link changes neither content
    // nor identity, but raises the link count to 2. The last two rows leave the file alone and
    // change the grant.
    const Case cases[] = {
        {"swapped for a link",
         [](ShareTest& t) {
             fs::create_symlink(t.dir.path("secret.txt"), t.folder + "/tmp-link");
             fs::rename(t.folder + "/tmp-link", t.folder + "/victim.txt");
         }},
        {"swapped for another file",
         [](ShareTest& t) {
             t.put("other", "other");
             fs::rename(t.folder + "/other", t.folder + "/victim.txt");
         }},
        {"given a second name", [](ShareTest& t) { fs::create_hard_link(t.folder + "/victim.txt", t.dir.path("second")); }},
        {"folder swapped for a link",
         [](ShareTest& t) {
             fs::rename(t.folder, t.dir.path("moved"));
             fs::create_directories(t.dir.path("decoy"));
             t.dir.write("decoy/victim.txt", "decoy");
             fs::create_symlink(t.dir.path("decoy"), t.folder);
         }},
        {"grant turned off", [](ShareTest&) { invoke("share_folder", {{"enable", false}}, "quick"); }},
        {"grant moved to another folder",
         [](ShareTest& t) {
             t.share({Outcome::chosen, t.dir.dir("другая")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Each row needs a fresh start, and the earlier one may have left a link or a real folder
        // here. The error codes are ignored because most of these paths do not exist in a given
        // row.
        fs::remove(folder, ec);  // the link of an earlier case
        fs::remove_all(folder, ec);
        fs::remove_all(dir.path("moved"), ec);
        fs::remove(dir.path("second"), ec);
        fs::create_directories(folder);
        dir.write("secret.txt", "secret");
        put("victim.txt", "victim");
        grant();
        // The hit describes the file as it was at this moment; serve has to compare it with what
        // it finds later.
        share59::Search s = share59::find("victim.txt", folder);
        ASSERT_TRUE(s.hit) << s.error;
        c.meanwhile(*this);
        auto a = share59::serve(*s.hit, folder);
        EXPECT_EQ(error_of(a), "Доступ изменился");
    }
}

}  // namespace
