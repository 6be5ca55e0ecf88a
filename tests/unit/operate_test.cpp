// Text edits on real files (limits, separators, permission bits, another writer, a killed
// writer) and the `operate` command's dispatch over RESULTS.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>

#include "assistant/operate.hpp"
#include "assistant/results.hpp"
#include "catalog/catalog.hpp"
#include "scratch.hpp"

using catalog::Edit;

namespace {

// The paths come back whole and in directory order, which is not sorted, so callers check the
// count before they use an index. The length test must stay ahead of compare: for a name shorter
// than the suffix the subtraction would wrap round to a huge position and compare would throw.
std::vector<std::string> entries(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(folder + "/" + n);
    }
    closedir(d);
    return out;
}

// The three texts are compared whole, so a change of wording in the editor has to be made here
// too. This one covers an old text that is not there, an empty old text, and an append of nothing
// but white space.
const std::string no_match = "Точное совпадение не найдено. Файл не изменён.";
// Besides a wrong extension, this answer is expected for new text that is too long or holds a NUL,
// for a symbolic link and for a missing file.
const std::string wrong_kind = "Для правок доступны TXT, MD, CSV, TSV и LOG.";
const std::string meanwhile = "Файл изменился или занят. Повтори команду.";

}  // namespace

// Each row gets a folder of its own, so the backups and temporary files counted afterwards can
// only come from that one edit. Texts are compared byte by byte, which is how the append rows show
// that the line break put in before the new text follows the file's own kind: CR LF after
// "a\r\nb", LF after "a\nb", none after a final break or in an empty file.
TEST(Change, EditsAndRefusals) {
    // This is exactly the largest file accepted. One more "a" gives the size answer. Adding "жa"
    // makes 2,000,003 bytes, yet the UTF-8 answer is expected there: the letter takes two bytes,
    // and the byte just past the limit is only its first half.
    const std::string big(2'000'000, 'a');
    struct Row {
        const char* name;
        std::string file, before;
        Edit op;
        // Append rows leave old_text empty, since there is nothing to look for. In a replace row
        // an empty old text is a case of its own and must be refused.
        std::string old_text, new_text;
        std::string after;  // empty with `error` set: unchanged
        // A row that leaves this out expects the edit to succeed; a row that sets it expects
        // exactly this text, an untouched file and no backup.
        std::string error = {};
    } rows[] = {
        {"first occurrence only", "list.txt", "купить хлеб, купить молоко", Edit::replace, "купить", "продать",
         "продать хлеб, купить молоко"},
        {"case-sensitive match", "list.txt", "купить", Edit::replace, "Купить", "x", "", no_match},
        {"empty old text", "list.txt", "купить", Edit::replace, "", "x", "", no_match},
        {"append after CR LF text", "win.txt", "a\r\nb", Edit::append, "", "c", "a\r\nb\r\nc"},
        {"append after LF text", "unix.md", "a\nb", Edit::append, "", "c", "a\nb\nc"},
        {"append after a final line break", "end.csv", "a\r\n", Edit::append, "", "c\n", "a\r\nc\n"},
        {"append to an empty file", "empty.log", "", Edit::append, "", "первая", "первая"},
        {"append blank text", "list.txt", "a", Edit::append, "", " \t\n\u3000", "", no_match},
        {"nothing would change", "list.txt", "купить", Edit::replace, "купить", "купить", "", "Изменений нет."},
        {"capital extension", "NOTES.TXT", "x", Edit::replace, "x", "y", "y"},
        {"RTF", "letter.rtf", "x", Edit::replace, "x", "y", "", wrong_kind},
        {"no extension", "README", "x", Edit::replace, "x", "y", "", wrong_kind},
        {"a dot name has no extension", ".txt", "x", Edit::replace, "x", "y", "", wrong_kind},
        {"new text at the limit", "t.tsv", "x", Edit::replace, "x", std::string(16'000, 'n'), std::string(16'000, 'n')},
        {"new text over the limit", "t.tsv", "x", Edit::replace, "x", std::string(16'001, 'n'), "", wrong_kind},
        {"NUL in the new text", "t.txt", "x", Edit::replace, "x", std::string("a\0b", 3), "", wrong_kind},
        {"NUL in the file", "t.txt", std::string("x\0", 2), Edit::replace, "x", "y", "", "Нужен текст до 2 МБ."},
        {"not UTF-8", "t.txt", "x\xC3(", Edit::replace, "x", "y", "", "Нужен файл в UTF-8"},
        {"2,000,000 bytes", "big.txt", big, Edit::replace, "aaa", "b", "b" + big.substr(3)},
        {"2,000,001 bytes", "big.txt", big + "a", Edit::replace, "aaa", "b", "", "Нужен текст до 2 МБ."},
        {"a character cut at the limit", "big.txt", big + "жa", Edit::replace, "aaa", "b", "", "Нужен файл в UTF-8"},
    };
    for (auto& r : rows) {
        scratch::Folder d;
        std::string path = d / r.file;
        scratch::put(path, r.before);
        auto got = catalog::change(path, r.op, r.old_text, r.new_text);
        auto backups = entries(d.str(), ".bak");
        // This stands before the branch because a refused edit, too, must leave no temporary file
        // behind.
        EXPECT_TRUE(entries(d.str(), ".tmp").empty()) << r.name;
        if (!r.error.empty()) {
            EXPECT_FALSE(got.ok) << r.name;
            EXPECT_EQ(got.text, r.error) << r.name;
            EXPECT_EQ(scratch::slurp(path), r.before) << r.name;
            EXPECT_TRUE(backups.empty()) << r.name;
            continue;
        }
        // The rest of the loop body reads got.text as a backup path and uses backups[0], so a
        // failed edit or a wrong count has to stop the test here.
        ASSERT_TRUE(got.ok) << r.name << ": " << got.text;
        EXPECT_EQ(scratch::slurp(path), r.after) << r.name;
        ASSERT_EQ(backups.size(), 1u) << r.name;
        // On success the text is no message but the full path of the backup, spelled as the folder
        // and the name joined by one slash.
        EXPECT_EQ(got.text, backups[0]) << r.name;
        EXPECT_EQ(scratch::slurp(backups[0]), r.before) << r.name;
        // the backup is named by the file, a nanosecond stamp and .bak
        std::string stamp = backups[0].substr(path.size() + 1, backups[0].size() - path.size() - 5);
        // Five characters are taken off besides the path: the dot before the stamp and the four of
        // ".bak". What is left of "list.txt.1718000000000000000.bak" is 1718000000000000000, which
        // has 19 digits, as nanoseconds since 1970 have had since 2001.
        EXPECT_GE(stamp.size(), 19u) << r.name;
        EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << r.name;
    }
}

// The names all end in .txt, so the extension cannot be what decides. A link and a missing file
// get the answer for a wrong kind, while a folder gets as far as the text check and fails there.
TEST(Change, EntriesThatAreNotPlainFiles) {
    scratch::Folder d;
    scratch::put(d / "real.txt", "x");
    symlink((d / "real.txt").c_str(), (d / "link.txt").c_str());
    mkdir((d / "folder.txt").c_str(), 0755);
    EXPECT_EQ(catalog::change(d / "link.txt", Edit::append, "", "y").text, wrong_kind);
    EXPECT_EQ(catalog::change(d / "missing.txt", Edit::append, "", "y").text, wrong_kind);
    EXPECT_EQ(catalog::change(d / "folder.txt", Edit::append, "", "y").text, "Нужен файл в UTF-8");
    // The link was refused, not followed: an append through it would have left "x" and a "y" in
    // the file it points to.
    EXPECT_EQ(scratch::slurp(d / "real.txt"), "x");
}

// The modes differ in who may read or execute, so an edit that gave its files one fixed mode would
// fail at least two of the three rounds.
TEST(Change, KeepsPermissionBits) {
    for (mode_t mode : {0640, 0604, 0755}) {
        scratch::Folder d;
        scratch::put(d / "p.txt", "old");
        // The bits are set by chmod because it does not apply the umask, which could have trimmed
        // a mode given when the file was created.
        chmod((d / "p.txt").c_str(), mode);
        auto got = catalog::change(d / "p.txt", Edit::replace, "old", "new");
        ASSERT_TRUE(got.ok) << got.text;
        struct stat st, bk;
        stat((d / "p.txt").c_str(), &st);
        stat(got.text.c_str(), &bk);
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640
        // becomes 0640. The backup is held to the same mode, so a private file does not get a copy
        // that others can read.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(bk.st_mode & 07777, mode);
    }
}

// The hook lets a second writer act at a fixed point inside the edit, after the backup was taken
// and before the result is put in place. If the file then differs from what was read, the edit
// must give way and leave the other writer's work as it is.
TEST(Change, AnotherWriterBeforeTheRenameWins) {
    struct Row {
        const char* name;
        std::function<void(const std::string&)> write;
        std::string left;  // what the file holds afterwards ("" for no regular file)
        // Only the last row sets this: the file is written again with the text it already had. The
        // edit must still go through, so a rewrite by itself does not count as a change.
        bool edit_ok = false;
    } rows[] = {
        {"rewritten", [](const std::string& p) { scratch::put(p, "theirs"); }, "theirs"},
        {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "!"; }, "mine!"},
        {"removed", [](const std::string& p) { unlink(p.c_str()); }, ""},
        {"swapped for a link",
         [](const std::string& p) {
             // The name has to be freed first, since symlink fails when it already exists. The
             // target lies outside the scratch folder and is a regular file on most systems, so
             // only a check that looks at the link itself notices the swap.
             unlink(p.c_str());
             symlink("/etc/hostname", p.c_str());
         },
         ""},
        {"replaced by a folder",
         [](const std::string& p) {
             // As with the link, mkdir cannot take over a name that is still in use, so the file
             // goes first.
             unlink(p.c_str());
             mkdir(p.c_str(), 0755);
         },
         ""},
        {"rewritten with the same text", [](const std::string& p) { scratch::put(p, "mine"); }, "yours", true},
    };
    for (auto& r : rows) {
        scratch::Folder d;
        std::string path = d / "n.txt";
        scratch::put(path, "mine");
        // The lambda holds references to this round's row and path. It runs inside the change call
        // below, while both are alive.
        catalog::set_before_verify([&] { r.write(path); });
        auto got = catalog::change(path, Edit::replace, "mine", "yours");
        // The hook outlives the call that used it. It is cleared before the checks, because an
        // ASSERT that fails leaves the test at once and a later edit would then run a lambda whose
        // references are dead.
        catalog::set_before_verify(nullptr);
        EXPECT_EQ(got.ok, r.edit_ok) << r.name;
        if (!r.edit_ok) EXPECT_EQ(got.text, meanwhile) << r.name;
        struct stat st;
        // With stat in place of lstat the swapped link would count as the regular file it points
        // to, and the row would compare the contents of /etc/hostname with "".
        bool regular = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        EXPECT_EQ(regular ? scratch::slurp(path) : "", r.left) << r.name;
        EXPECT_TRUE(entries(d.str(), ".tmp").empty()) << r.name;
        auto backups = entries(d.str(), ".bak");
        ASSERT_EQ(backups.size(), 1u) << r.name;  // the backup stays either way
        // The backup holds the text the edit read, not what the other writer left, whichever of
        // the two won.
        EXPECT_EQ(scratch::slurp(backups[0]), "mine") << r.name;
    }
}

// A child process does the edit and is killed after a random delay, 200 times over. Whatever the
// moment, the file must hold the whole old or the whole new text, a .bak file must be complete,
// and new text must not appear before its backup. A leftover .tmp file is allowed here, as a
// killed process cannot tidy up.
TEST(Change, WriterKilledAtAnyMomentLeavesOldOrNewTextAndOnlyCompleteBackups) {
    scratch::Folder d;
    std::string path = d / "journal.txt";
    // The filler makes the file 608,004 bytes long, so that writing it takes some time, and still
    // keeps it under the 2,000,000 byte limit.
    const std::string filler(300'000, '.');
    // Both marks are 8,004 bytes, within the 16,000 allowed for new text. Being equally long they
    // give files of the same size, so only the contents can tell old from new.
    const std::string old_mark = "old:" + std::string(8'000, 'o'), new_mark = "new:" + std::string(8'000, 'n');
    const std::string before = filler + old_mark + filler, after = filler + new_mark + filler;

    // Leftovers of a killed round have to go before the next one, or an old backup could stand in
    // for one that the next edit failed to make.
    auto reset = [&] {
        for (auto& f : entries(d.str(), ".bak")) unlink(f.c_str());
        for (auto& f : entries(d.str(), ".tmp")) unlink(f.c_str());
        scratch::put(path, before);
    };
    auto writer = [&] {
        pid_t pid = fork();
        // The child leaves by _exit so that it does not run the exit handlers or flush the
        // buffered output it inherited from the test process. Its status tells the parent whether
        // the edit succeeded.
        if (pid == 0) _exit(catalog::change(path, Edit::replace, old_mark, new_mark).ok ? 0 : 1);
        return pid;
    };
    // how long one whole edit takes here, so the kills land all over it
    std::vector<double> spans;
    for (int i = 0; i < 5; ++i) {
        reset();
        auto t = std::chrono::steady_clock::now();
        int st;
        waitpid(writer(), &st, 0);
        // The measured edits run undisturbed and must succeed; the time of a failed one would say
        // nothing about where the kills should fall.
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        spans.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count());
    }
    std::sort(spans.begin(), spans.end());
    std::mt19937 rng(20240611);
    // After the sort spans[2] is the median of the five, so one slow run does not stretch the
    // range. With a median of 10,000 microseconds the delays run from 0 to 12,000, which also
    // reaches moments before the edit starts and after it ends.
    std::uniform_int_distribution<int> delay(0, static_cast<int>(spans[2] * 1.2));

    int old_left = 0, new_left = 0;
    for (int i = 0; i < 200; ++i) {
        reset();
        pid_t pid = writer();
        usleep(static_cast<useconds_t>(delay(rng)));
        // The child may have finished by now. Its pid is still reserved, because nobody has waited
        // for it yet, so the signal cannot hit a stranger.
        kill(pid, SIGKILL);
        // The file is read only after this wait, when the writer is certainly dead and nothing can
        // change under the checks.
        waitpid(pid, nullptr, 0);
        std::string now = scratch::slurp(path);
        // The texts are compared inside ASSERT_TRUE, so a failure prints the round and not two
        // texts of 600,000 characters.
        ASSERT_TRUE(now == before || now == after) << "mixed text after kill " << i;
        auto backups = entries(d.str(), ".bak");
        for (auto& b : backups) ASSERT_TRUE(scratch::slurp(b) == before) << "partial backup after kill " << i;
        // This fixes the order inside the edit: the finished backup must have its .bak name before
        // the new text takes the file's name.
        if (now == after) ASSERT_FALSE(backups.empty()) << "new text without a backup after kill " << i;
        (now == after ? new_left : old_left)++;
    }
    // both outcomes happened, so the kills did fall inside the edit
    EXPECT_GT(old_left, 0);
    EXPECT_GT(new_left, 0);
}

namespace {

struct Found {
    scratch::Folder dir;
    scratch::Folder tools;
    scratch::Swap open{runner::Tool::open, scratch::recorder(tools, "open", tools / "open.args")};
    scratch::Swap launch{runner::Tool::launch, scratch::recorder(tools, "launch", tools / "launch.args")};
    // no session bus: showing falls back to opening the folder
    scratch::Env bus{"DBUS_SESSION_BUS_ADDRESS", ""};
    // The runtime folder is the usual place to look for a bus socket when no address is given.
    // Pointing it at the scratch folder keeps the tests away from the bus of the session they run
    // in.
    scratch::Env runtime{"XDG_RUNTIME_DIR", tools.str()};
    Found() {
        for (auto f : {"план.txt", "архив.zip", "Скан.PDF", "noext", "\u0439.txt"}) scratch::put(dir / f, "купить");
        scratch::put(dir / "apps/editor.desktop", "[Desktop Entry]\nName=Editor\n");
        // The command accepts only paths from this list. The flag is true for the desktop entry
        // alone, the one that is started through the launch tool and may not be edited.
        assistant::set_results({{dir / "план.txt", false},
                                {dir / "архив.zip", false},
                                {dir / "Скан.PDF", false},
                                {dir / "noext", false},
                                {dir / "\u0439.txt", false},  // "й" composed
                                {dir / "apps/editor.desktop", true}});
    }
};

// The call goes through the command's name and JSON arguments, as a page's call would. The label
// is the calling window; "quick" is the default because "main" is refused.
commands::Answer operate(const std::string& path, const std::string& op, const std::string& label = "quick",
                         const std::string& old_text = "", const std::string& new_text = "") {
    return scratch::invoke("operate", {{"path", path}, {"op", op}, {"old", old_text}, {"new", new_text}}, label);
}

}  // namespace

// The paths that differ in case or in normalisation show that the list is matched byte for byte:
// the composed letter U+0439 is in the results, while the same letter written as U+0438 and U+0306
// looks alike and is refused.
TEST(Operate, DispatchOverTheLastResults) {
    Found f;
    const std::string handed = "Запрос передан системе.";
    struct Row {
        const char* name;
        std::string path, op, label;
        std::string answer;      // the success or failure text
        std::string tool;        // the stand-in that must have run ("" for none)
        std::string tool_arg;
    } rows[] = {
        {"another window", f.dir / "план.txt", "open", "main", "Нет доступа"},
        {"not in the results", f.dir / "другое.txt", "open", "quick", "Повтори поиск"},
        {"differs in letter case", f.dir / "План.txt", "open", "quick", "Повтори поиск"},
        {"differs in normalisation", f.dir / "\u0438\u0306.txt", "open", "quick", "Повтори поиск"},
        {"unknown operation", f.dir / "план.txt", "delete", "quick", "Неизвестное действие"},
        {"open a text file", f.dir / "план.txt", "open", "quick", handed, "open", f.dir / "план.txt"},
        {"open a capital extension", f.dir / "Скан.PDF", "open", "quick", handed, "open", f.dir / "Скан.PDF"},
        {"open a zip", f.dir / "архив.zip", "open", "quick", "Этот тип можно показать в папке."},
        {"open with no extension", f.dir / "noext", "open", "quick", "Этот тип можно показать в папке."},
        {"show a zip", f.dir / "архив.zip", "show", "quick", handed, "open", f.dir.str()},
        {"open an application", f.dir / "apps/editor.desktop", "open", "quick", handed, "launch",
         f.dir / "apps/editor.desktop"},
        {"edit an application", f.dir / "apps/editor.desktop", "append", "quick", "Нельзя менять приложения"},
    };
    for (auto& r : rows) {
        // Both records of the row before are removed, so a record found below was written by this
        // row's call.
        unlink((f.tools / "open.args").c_str());
        unlink((f.tools / "launch.args").c_str());
        auto a = operate(r.path, r.op, r.label);
        EXPECT_EQ(scratch::said(a), r.answer) << r.name;
        // The text of a successful hand-over doubles as the mark of success: a row with another
        // answer must come back with ok false.
        EXPECT_EQ(a.ok, r.answer == handed) << r.name;
        for (std::string tool : {"open", "launch"}) {
            std::string record = f.tools / (tool + ".args");
            if (tool == r.tool) {
                // The answer may arrive before the started tool has written its record, so the
                // test waits for the file and does not look just once.
                ASSERT_TRUE(scratch::appears(record)) << r.name;
                // One argument is expected and nothing else: the path itself for open, the folder
                // that holds it for show.
                EXPECT_EQ(scratch::recorded(record), std::vector<std::string>{r.tool_arg}) << r.name;
            } else {
                // A tool that should not run gets 20 milliseconds to give itself away; an
                // immediate look could miss a record still being written.
                usleep(20000);
                EXPECT_FALSE(scratch::exists(record)) << r.name << " ran " << tool;
            }
        }
    }
}

TEST(Operate, EditAnswerNamesTheBackupAndStartFailureIsReported) {
    Found f;
    auto a = operate(f.dir / "план.txt", "replace", "quick", "купить", "продать");
    ASSERT_TRUE(a.ok) << a.error;
    auto backups = entries(f.dir.str(), ".bak");
    ASSERT_EQ(backups.size(), 1u);
    // The page gets a sentence, a line break and the backup's full path, so the path can be found
    // as the second line.
    EXPECT_EQ(a.value, "Изменения сохранены. Резервная копия рядом с файлом\n" + backups[0]);
    EXPECT_EQ(scratch::slurp(f.dir / "план.txt"), "продать");
    EXPECT_EQ(operate(f.dir / "план.txt", "append", "quick", "", " ").error, no_match);

    // Nothing was ever put at this path, so the opener cannot be started at all. Show reports the
    // same failure as open because, without a bus, it uses the same tool.
    scratch::Swap gone(runner::Tool::open, f.tools / "missing");
    EXPECT_EQ(operate(f.dir / "план.txt", "open").error, "Не удалось открыть");
    EXPECT_EQ(operate(f.dir / "план.txt", "show").error, "Не удалось открыть");
    // an opener that finds no program for the type says so at once: that is no hand-over
    scratch::Swap refuses(runner::Tool::open, scratch::recorder(f.tools, "refuses", f.tools / "refuses.args", 3));
    EXPECT_EQ(operate(f.dir / "план.txt", "open").error, "Не удалось открыть");
    scratch::Swap broken(runner::Tool::launch, scratch::recorder(f.tools, "refuses", f.tools / "refuses.args", 1));
    EXPECT_EQ(operate(f.dir / "apps/editor.desktop", "open").error, "Не удалось открыть");
}
