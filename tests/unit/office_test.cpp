// Office documents from the last search: reading, and write-back as new copies only.
#include <gtest/gtest.h>

#include <regex>

#include "assistant/results.hpp"
#include "lib/helpers/file_io.hpp"
#include "scratch.hpp"

using scratch::b64;
using scratch::error_of;
using scratch::invoke;
namespace fs = std::filesystem;

namespace {

// Tests the `office_file` command, which reads a document as base64 or, when given data, writes
// that data as a new file beside the source. Each test creates files in a scratch folder, puts
// their paths into RESULTS through found() and calls office(); no real search runs. RESULTS is
// shared by the process, so TearDown empties it. This sample content starts with the zip
// signature, which written data must have.
const std::string zip = std::string("PK\x03\x04", 4) + scratch::pattern(500);

struct OfficeTest : ::testing::Test {
    scratch::Folder dir;
    // The default null data means read; a string, even an empty one, means write back.
    commands::Answer office(const std::string& path, commands::json data = nullptr, const std::string& label = "quick") {
        return invoke("office_file", {{"path", path}, {"data", data}}, label);
    }
    void found(std::vector<assistant::Found> list) { assistant::set_results(std::move(list)); }
    void TearDown() override { assistant::set_results({}); }
};

TEST_F(OfficeTest, OnlyDocumentsOfTheLastFileSearchQualify) {
    std::string report = dir.write("Отчёт.DOCX", zip);
    std::string plan = dir.write("План.xlsx", zip);
    std::string app = dir.write("app.docx", zip);
    std::string doc = dir.write("old.doc", zip);
    std::string pptx = dir.write("deck.pptx", zip);
    std::string pdf = dir.write("paper.pdf", zip);
    std::string big = dir.write("big.xlsx", std::string(12'000'001, 'x'));
    // Exactly 12,000,000 bytes is still accepted and one more is not. The content is no zip, which
    // shows that reading does not check the signature.
    std::string edge = dir.write("edge.xlsx", std::string(12'000'000, 'x'));
    std::string folder = dir.dir("folder.docx");
    // The target is itself an accepted document, so the refusal of this path is due to the link
    // alone.
    fs::create_symlink(report, dir.path("link.docx"));
    std::string link = dir.path("link.docx");
    // Not UTF-8: the page only ever sees, and sends back, the name with U+FFFD in it.
    std::string latin1 = dir.write("caf\xe9.docx", zip);
    found({{report}, {plan}, {app, true}, {doc}, {pptx}, {pdf}, {big}, {edge}, {folder}, {link}, {latin1}});

    struct Case {
        std::string path, error;
    };
    const std::string wrong = "Нужен DOCX или XLSX до 12 МБ";
    // Two refusals are kept apart: a path not in RESULTS asks for a new search, and a listed path
    // of the wrong kind or size names the requirement. Paths must match byte for byte, so another
    // letter case or a trailing slash counts as not found. The extension is compared without case:
    // .DOCX qualifies.
    const Case cases[] = {
        {report, ""},
        {plan, ""},
        {edge, ""},
        {app, "Повтори поиск"},
        {dir.path("отчёт.docx"), "Повтори поиск"},
        {report + "/", "Повтори поиск"},
        {dir.path("never.docx"), "Повтори поиск"},
        {dir.path("caf\xef\xbf\xbd.docx"), "Повтори поиск"},
        {latin1, ""},
        {doc, wrong},
        {pptx, wrong},
        {pdf, wrong},
        {big, wrong},
        {folder, wrong},
        {link, wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto a = office(c.path);
        EXPECT_EQ(error_of(a), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(a.value, b64(scratch::slurp(c.path)));
        }
    }
    EXPECT_EQ(error_of(office(report, nullptr, "main")), "Нет доступа");

    // A new list replaces the old one, so the report, valid a moment ago, needs a new search.
    found({{plan}});
    EXPECT_EQ(error_of(office(report)), "Повтори поиск");
}

TEST_F(OfficeTest, WriteBackMakesANewCopyBesideTheSource) {
    std::string report = dir.write("Отчёт.DOCX", zip);
    std::string plan = dir.write("План.xlsx", zip);
    found({{report}, {plan}});
    const std::string edited = std::string("PK\x03\x04", 4) + "edited";

    auto a = office(report, b64(edited));
    ASSERT_TRUE(a.ok) << a.error;
    std::smatch m;
    std::string text = a.value.get<std::string>();
    // The copy's name is the source's stem, a 13-digit millisecond time and the extension in lower
    // case: .DOCX becomes .docx. The bracketed group is the full path, used below to read the copy
    // back.
    ASSERT_TRUE(std::regex_match(text, m, std::regex("Копия сохранена рядом с оригиналом\n(.*/Отчёт — Ирта [0-9]{13}\\.docx)")))
        << text;
    EXPECT_EQ(fs::path(m[1].str()).parent_path(), dir.root);
    EXPECT_EQ(scratch::slurp(m[1].str()), edited);
    EXPECT_EQ(scratch::slurp(report), zip);

    auto first = office(plan, b64(edited));
    // The names differ only by the millisecond, and a taken name is refused, so without the pause
    // the second copy could fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    auto second = office(plan, b64(edited));
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_NE(first.value, second.value);
    std::regex copy("План — Ирта [0-9]{13}\\.xlsx");
    int copies = 0;
    for (const auto& n : scratch::names_in(dir.root.string())) copies += std::regex_match(n, copy);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(scratch::slurp(plan), zip);
}

TEST_F(OfficeTest, BadContentLeavesNoCopy) {
    std::string plan = dir.write("План.xlsx", zip);
    found({{plan}});
    struct Case {
        std::string data, error;
    };
    // The first row is also malformed base64, as 24,000,001 is not a multiple of four, yet it gets
    // the size error: length is checked before decoding. "UEsDBA" lacks its padding. "PK\x03"
    // decodes well but is one byte short of the signature.
    const Case cases[] = {
        {std::string(24'000'001, 'A'), "Слишком большой результат"},
        {"UEsDBA", "Ошибка кодирования"},
        {"UEsD BA==", "Ошибка кодирования"},
        {b64("plain text, not a zip"), "Ошибка формата"},
        {b64("PK\x03"), "Ошибка формата"},
        {"", "Ошибка формата"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_of(office(plan, c.data)), c.error);
    }
    EXPECT_EQ(scratch::names_in(dir.root.string()), std::vector<std::string>{"План.xlsx"});
    EXPECT_EQ(scratch::slurp(plan), zip);
}

TEST_F(OfficeTest, TakenNameIsNeverOverwritten) {
    std::string plan = dir.write("План.xlsx", zip);
    found({{plan}});
    // Every name the next few seconds could produce is taken already.
    long long now = file_io::now_ms();
    // The time is taken before the loop, so creating the 3000 files and the call below must
    // together fit into three seconds.
    for (long long t = now; t < now + 3000; ++t) dir.write("План — Ирта " + std::to_string(t) + ".xlsx", "mine");
    EXPECT_EQ(error_of(office(plan, b64(zip))), "Не удалось создать копию");
    for (const auto& n : scratch::names_in(dir.root.string())) {
        if (n == "План.xlsx") continue;
        EXPECT_EQ(scratch::slurp(dir.path(n)), "mine") << n;
    }
}

TEST_F(OfficeTest, FailedWriteDeletesTheCopy) {
    scratch::Disk disk(dir.path("disk"));
    IRTA_NEED_MOUNT(disk);
    std::string plan = disk.at + "/План.xlsx";
    // The temporary stream closes at the end of this statement, so the source is fully on the disk
    // before it is filled.
    std::ofstream(plan, std::ios::binary) << zip;
    found({{plan}});
    disk.fill();
    // On the full disk the new file can be created but not completed, which gives the write error;
    // the started copy must be gone afterwards.
    EXPECT_EQ(error_of(office(plan, b64(std::string("PK\x03\x04", 4) + scratch::pattern(200'000)))), "Ошибка записи");
    EXPECT_EQ(scratch::names_in(disk.at), std::vector<std::string>{"План.xlsx"});
    EXPECT_EQ(scratch::slurp(plan), zip);

    // On a read-only disk the failure comes one step earlier, at creation, hence the other
    // message.
    ASSERT_TRUE(disk.read_only());
    EXPECT_EQ(error_of(office(plan, b64(zip))), "Не удалось создать копию");
    EXPECT_EQ(scratch::names_in(disk.at), std::vector<std::string>{"План.xlsx"});
}

}  // namespace
