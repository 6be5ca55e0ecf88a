// Name normalisation and the search walk on real folder trees.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "scratch.hpp"

TEST(Norm, Examples) {
    struct Row {
        std::string in, out;
    } rows[] = {
        {"Отчёт_2024 (final).DOCX", "отчет2024finaldocx"},
        {"ЁЛКА ёлка", "елкаелка"},
        {"ΟΔΟΣ", "οδος"},                   // final sigma by the full mapping
        {"İstanbul", "istanbul"},           // full mapping (i and a combining dot, which goes)
        {"Ⅻ½٣", "ⅻ½٣"},                    // Nl, No and Nd digits stay
        {"a-b_c.d e\u00A0f…—!", "abcdef"},  // punctuation, spaces, symbols go
        {"a\xff\xfe" "b", "ab"},            // invalid UTF-8 is replaced, then dropped
        {"...", ""},
    };
    for (auto& r : rows) EXPECT_EQ(catalog::norm(r.in), r.out) << r.in;
}

namespace {

std::vector<std::string> rel(const scratch::Folder& d, const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (auto& p : paths) out.push_back(p.substr(0, d.str().size() + 1) == d.str() + "/" ? p.substr(d.str().size() + 1) : p);
    return out;
}

}  // namespace

TEST(Find, RanksByTierThenPathComponentByComponent) {
    scratch::Folder d;
    for (auto f : {"Desktop/Годовой отчет.pdf", "Desktop/Отчёты 2023.xlsx", "Documents/Отчёт.docx",
                   "Documents/Отчёт.txt", "Desktop/a-b/отчет.md", "Desktop/a/отчет.md", "Desktop/нет.txt"})
        scratch::put(d / f);
    auto found = catalog::find({d / "Desktop", d / "Documents"}, "отчет", false);
    EXPECT_EQ(rel(d, found), (std::vector<std::string>{
                                 // tier 0, Desktop before Documents; "a" before "a-b" as a component
                                 "Desktop/a/отчет.md", "Desktop/a-b/отчет.md", "Documents/Отчёт.docx",
                                 "Documents/Отчёт.txt",
                                 "Desktop/Отчёты 2023.xlsx",  // tier 1: the stem starts with the query
                                 "Desktop/Годовой отчет.pdf",  // tier 2: the name contains it
                             }));
    scratch::put(d / "Documents/Report.docx");
    EXPECT_EQ(rel(d, catalog::find({d / "Documents"}, "report docx", false)),
              std::vector<std::string>{"Documents/Report.docx"});
}

TEST(Find, FileSearchReturnsOnlyRegularFilesOutsidePrunedFolders) {
    scratch::Folder d;
    std::string r = d / "root";
    for (auto f : {"report.txt", "sub/report.log", ".report.txt", ".hidden/report.txt", "node_modules/report.txt",
                   "$RECYCLE.BIN/report.txt", "report/inside.txt", "Report.app/report.bin"})
        scratch::put(r + "/" + f);
    mkdir((r + "/report-folder").c_str(), 0755);
    symlink((r + "/report.txt").c_str(), (r + "/report-link.txt").c_str());
    symlink((r + "/sub").c_str(), (r + "/linked-dir").c_str());
    auto found = rel(d, catalog::find({r}, "report", false));
    // byte order of components: "Report.app" before "report.txt"; a folder named .app is a folder
    EXPECT_EQ(found, (std::vector<std::string>{"root/Report.app/report.bin", "root/report.txt", "root/sub/report.log"}));
}

TEST(Find, ApplicationSearchMatchesDesktopEntriesByStemAndName) {
    scratch::Folder d;
    std::string apps = d / "applications";
    scratch::put(apps + "/org.telegram.desktop.desktop", "[Desktop Entry]\nType=Application\nName=Telegram Desktop\n");
    scratch::put(apps + "/kde/telegram-web.desktop", "[Desktop Entry]\nName[ru]=Телеграм\nName = Web\n");
    scratch::put(apps + "/other.desktop", "[Other Group]\nName=Telegram\n[Desktop Entry]\nName=Other\n");
    scratch::put(apps + "/telegram.txt", "");
    scratch::put(apps + "/telegram-notes/readme", "");
    symlink((apps + "/other.desktop").c_str(), (apps + "/telegram-link.desktop").c_str());
    EXPECT_EQ(rel(d, catalog::find({apps}, "telegram", true)),
              (std::vector<std::string>{
                  "applications/kde/telegram-web.desktop",      // tier 1 by its stem, nested
                  "applications/org.telegram.desktop.desktop",  // tier 1 by its Name (2 by its stem)
              }));
    EXPECT_EQ(rel(d, catalog::find({apps}, "web", true)), std::vector<std::string>{"applications/kde/telegram-web.desktop"});
    // a root that is itself a symbolic link is not walked
    symlink(apps.c_str(), (d / "linked").c_str());
    EXPECT_TRUE(catalog::find({d / "linked"}, "telegram", true).empty());
}

TEST(Find, DepthLimitAndResultCap) {
    scratch::Folder d;
    std::string p = d / "root";
    for (int depth = 1; depth <= 16; ++depth) {
        p += "/d" + std::to_string(depth);
        scratch::put(p + "/deep" + std::to_string(depth) + ".txt");
    }
    auto deep = catalog::find({d / "root"}, "deep", false);
    ASSERT_EQ(deep.size(), 14u);  // folders d1..d14 are listed: files down to 15 levels below the root
    // one tier; "d2" sorts before "deep1.txt", so the deepest file comes first
    EXPECT_NE(deep.front().find("/deep14.txt"), std::string::npos);
    EXPECT_NE(deep.back().find("/deep1.txt"), std::string::npos);
    for (auto& f : deep) EXPECT_EQ(f.find("deep15"), std::string::npos);

    for (int i = 0; i < 45; ++i) scratch::put(d / ("many/item" + std::to_string(100 + i) + ".txt"));
    auto many = catalog::find({d / "many", d / "many/"}, "item", false);  // overlapping roots
    ASSERT_EQ(many.size(), catalog::most_results);
    EXPECT_EQ(rel(d, many).front(), "many/item100.txt");
    EXPECT_EQ(rel(d, many).back(), "many/item129.txt");
}

TEST(Find, BudgetCountsEveryListedEntryAcrossRoots) {
    scratch::Folder d;
    std::string filler = d / "filler";
    mkdir(filler.c_str(), 0755);
    // hidden names count too, though their metadata is never read
    for (std::size_t i = 0; i + 1 < catalog::entry_budget; ++i) {
        std::string f = filler + (i % 10 == 0 ? "/.h" : "/f") + std::to_string(i);
        close(open(f.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    scratch::put(d / "later/report.txt");
    EXPECT_EQ(catalog::find({filler, d / "later"}, "report", false).size(), 1u);  // the 75,000th entry
    close(open((filler + "/one-more").c_str(), O_CREAT | O_WRONLY, 0644));
    EXPECT_TRUE(catalog::find({filler, d / "later"}, "report", false).empty());
}

TEST(Find, PunctuationOnlyQueryReadsNothing) {
    EXPECT_TRUE(catalog::find({"/"}, "...", false).empty());
}
