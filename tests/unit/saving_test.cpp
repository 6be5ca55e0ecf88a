// Pictures and parcels saved into Downloads and folders made on the desktop, on real folders.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sys/stat.h>
#include <thread>

#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/window/saving.hpp"
#include "lib/helpers/user_dirs.hpp"
#include "scratch.hpp"

using scratch::b64;
using scratch::error_of;
using scratch::invoke;
namespace fs = std::filesystem;

namespace {

const std::string jpg = "\xFF\xD8\xFF\xE0" + scratch::pattern(40);
const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + scratch::pattern(40);
// The length is given because the literal holds NUL bytes: without it the string would end after
// "RIFF\x10" and lose the WEBP mark.
const std::string webp = std::string("RIFF\x10\0\0\0WEBPVP8 ", 16) + scratch::pattern(40);
const std::string client = "irta://localhost/client/app.html";
const std::string panel = "irta://localhost/quick.html";

// gtest builds a new fixture for each test, so no test sees another's files. home must stay the
// first member: it creates the scratch folder in which the initialisers of downloads and desktop
// make theirs.
struct SavingTest : ::testing::Test {
    scratch::Home home;
    std::string downloads = home.folder.dir("Downloads");
    std::string desktop = home.folder.dir("Desktop");

    // The helpers go through the router and block until the answer arrives. This one passes no
    // page address, so the accepted rows below show that an export is judged by its window label
    // alone.
    commands::Answer export_copy(const std::string& format, const std::string& data, const std::string& label = "quick") {
        return invoke("export_copy", {{"format", format}, {"data", data}}, label);
    }
    commands::Answer parcel(const std::string& name, const std::string& data, const std::string& label = "main",
                            const std::string& address = client) {
        return invoke("save_parcel", {{"name", name}, {"data", data}}, label, address);
    }
    commands::Answer folder(const std::string& name, const std::string& label = "quick",
                            const std::string& address = panel) {
        return invoke("make_desktop_folder", {{"name", name}}, label, address);
    }
};

TEST_F(SavingTest, ExportChecksFormatAndSignature) {
    struct Case {
        std::string label, format, data, error;
    };
    // The order of the checks shows in the errors. The 48'000'001 characters are not valid base64
    // either, yet the answer is about size, so length is checked before decoding. "iVBORw0KGgo"
    // lacks its closing "=" and fails to decode. The signature comes last: three bytes suffice for
    // jpg and two do not, while a png cut to 7 bytes and a webp cut to 11 are refused.
    const Case cases[] = {
        {"quick", "jpg", b64(jpg), ""},
        {"quick", "png", b64(png), ""},
        {"quick", "webp", b64(webp), ""},
        {"quick", "jpg", b64("\xFF\xD8\xFF"), ""},
        {"main", "png", b64(png), "Размер превышен"},
        {"quick", "png", std::string(48'000'001, 'A'), "Размер превышен"},
        {"quick", "png", "iVBORw0KGgo", "Не удалось прочитать изображение"},
        {"quick", "png", b64(png) + "\n", "Не удалось прочитать изображение"},
        {"quick", "jpeg", b64(jpg), "Формат недоступен"},
        {"quick", "gif", b64("GIF89a"), "Формат недоступен"},
        {"quick", "PNG", b64(png), "Формат недоступен"},
        {"quick", "jpg", b64(png), "Формат недоступен"},
        {"quick", "png", b64(png.substr(0, 7)), "Формат недоступен"},
        {"quick", "webp", b64(webp.substr(0, 11)), "Формат недоступен"},
        {"quick", "jpg", b64("\xFF\xD8"), "Формат недоступен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + c.error);
        // The command picks the file name itself, so the folder is emptied before each row;
        // otherwise a file from an earlier row could be taken for this one's.
        for (const auto& n : scratch::names_in(downloads)) fs::remove(fs::path(downloads) / n);
        auto a = export_copy(c.format, c.data, c.label);
        EXPECT_EQ(error_of(a), c.error);
        auto names = scratch::names_in(downloads);
        if (!c.error.empty()) {
            EXPECT_TRUE(names.empty());
            continue;
        }
        std::string name = a.value.get<std::string>();
        // The name carries the time in milliseconds, which has 13 digits, as in
        // Irta-1700000000000.png.
        EXPECT_TRUE(std::regex_match(name, std::regex("Irta-[0-9]{13}\\." + c.format))) << name;
        EXPECT_EQ(names, std::vector<std::string>{name});
        // Encoding the stored bytes again must give the text that was sent, so a lost or changed
        // byte shows.
        EXPECT_EQ(b64(scratch::slurp(downloads + "/" + name)), c.data);
    }
}

TEST_F(SavingTest, DownloadsFolderComesFromTheUserDirectories) {
    fs::remove(downloads);
    // The two commands word the same missing folder differently, so each text is checked
    // separately.
    EXPECT_EQ(error_of(export_copy("png", b64(png))), "Нет папки Загрузки");
    EXPECT_EQ(error_of(parcel("a.txt", b64("a"))), "Нет папки загрузок");

    std::string configured = home.folder.dir("Мои загрузки");
    // Home overrides IRTA_HOME and XDG_CONFIG_HOME but not HOME. The "$HOME" in this file must
    // therefore stand for the overridden home, or both files would miss the scratch folder.
    home.folder.write(".config/user-dirs.dirs",
                      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                      "XDG_DOWNLOAD_DIR=\"$HOME/Мои загрузки\"\n");
    EXPECT_TRUE(export_copy("png", b64(png)).ok);
    EXPECT_TRUE(parcel("a.txt", b64("a")).ok);
    EXPECT_EQ(scratch::names_in(configured).size(), 2u);
}

// The folder is made on the main thread: the user folders file must never hold it.
TEST_F(SavingTest, UserDirectoriesFileThatIsAPipeOrTooBigIsPassedOver) {
    home.folder.dir(".config");
    const std::string file = home.path(".config/user-dirs.dirs");
    const std::string line = "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string desktop;
    };
    // A file of exactly 65536 bytes is still read, and one of 65537 is ignored in favour of the
    // default Desktop. The padding is computed from line.size(), which counts bytes, so the
    // Cyrillic letters do not upset the total. The rows hold functions because they all create the
    // same path, each just before its own check.
    const Case cases[] = {
        {"a pipe nobody writes to", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "/Desktop"},
        {"64 KiB", [&] { home.folder.write(".config/user-dirs.dirs", line + std::string(65536 - line.size(), '#')); },
         "/Стол"},
        {"one byte more", [&] { home.folder.write(".config/user-dirs.dirs", line + std::string(65537 - line.size(), '#')); },
         "/Desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        c.make();
        // Opening a pipe without a writer can block for ever. The call therefore runs on a
        // detached thread that shares ownership of the promise, so a hang fails the wait below
        // instead of freezing the test, and the thread never touches a destroyed promise.
        auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
        auto result = answer->get_future();
        std::thread([answer] { answer->set_value(user_dirs::desktop()); }).detach();
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(result.get(), home.folder.str() + c.desktop);
    }
    fs::remove(file);
}

TEST_F(SavingTest, ExportNeverOverwrites) {
    long long now = file_io::now_ms();
    // The export names its file after the current millisecond, so every name of the next three
    // seconds is taken in advance. Whichever stamp it tries in that time is occupied, and it has
    // to give up.
    for (long long t = now; t < now + 3000; ++t) home.folder.write("Downloads/Irta-" + std::to_string(t) + ".png", "mine");
    EXPECT_EQ(error_of(export_copy("png", b64(png))), "Не удалось создать файл в Загрузках");
    // ASSERT stops at the first damaged file instead of reporting up to 3000 of them.
    for (const auto& n : scratch::names_in(downloads)) ASSERT_EQ(scratch::slurp(downloads + "/" + n), "mine");
}

TEST_F(SavingTest, ParcelNameIsOneSafeFileName) {
    struct Case {
        std::string name, error;
    };
    const std::string bad = "Недопустимый файл";
    // 240 letters pass and 241 do not. The name with a NUL is given its length of 9, since the
    // literal alone would shrink to the harmless "nul". Control characters are refused beyond
    // ASCII too: \xc2\x85 is U+0085 in UTF-8.
    const Case cases[] = {
        {"отчёт (final).pdf", ""},
        {std::string(240, 'n'), ""},
        {"Ünïcödé ✓.txt", ""},
        {"", bad},
        {".env", bad},
        {"..", bad},
        {"a/b.txt", bad},
        {"a\\b.txt", bad},
        {"c:d.txt", bad},
        {"report?.pdf", bad},
        {"star*.txt", bad},
        {"quote\".txt", bad},
        {"<a>.txt", bad},
        {"a|b.txt", bad},
        {std::string(241, 'n'), bad},
        {"tab\there.txt", bad},
        {std::string("nul\0x.txt", 9), bad},
        {"del\x7f.txt", bad},
        {"next\xc2\x85line.txt", bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(parcel(c.name, b64("content"))), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(scratch::slurp(downloads + "/" + c.name), "content");
        }
    }
    // Just the three accepted names exist, so no refused name left a file under another spelling.
    EXPECT_EQ(scratch::names_in(downloads).size(), 3u);
}

TEST_F(SavingTest, ParcelOnlyFromTheLocalClientPage) {
    struct Case {
        std::string label, address, data, error;
    };
    const std::string bad = "Недопустимый файл";
    // The window label and the page address must both fit: "main" is refused when it shows the
    // service's page or has no address. The overlong data is not valid base64 either but gets the
    // general refusal, so size is checked before decoding. "eA=" is the encoding of "x" with one
    // "=" missing.
    const Case cases[] = {
        {"main", client, b64("x"), ""},
        {"main", "http://irta.localhost/client/app.html", b64("x"), ""},
        {"quick", panel, b64("x"), bad},
        {"main", config::service_origin() + "/app.html", b64("x"), bad},
        {"main", "", b64("x"), bad},
        {"main", client, std::string(13'981'017, 'A'), bad},
        {"main", client, "eA=", "Файл повреждён"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + " " + c.address + " " + c.error);
        // A name of its own for each row makes the existence check speak for that row alone.
        std::string name = "p" + std::to_string(n++) + ".txt";
        EXPECT_EQ(error_of(parcel(name, c.data, c.label, c.address)), c.error);
        EXPECT_EQ(fs::exists(downloads + "/" + name), c.error.empty());
    }
}

TEST_F(SavingTest, ParcelKeepsAnExistingFile) {
    home.folder.write("Downloads/report.pdf", "original");
    EXPECT_EQ(error_of(parcel("report.pdf", b64("new"))), "Файл уже существует или нет доступа к загрузкам");
    EXPECT_EQ(scratch::slurp(downloads + "/report.pdf"), "original");
    // The link points to nothing, so a plain create would follow it and write outside Downloads.
    // The link itself has to count as an existing file.
    fs::create_symlink(home.path("elsewhere"), downloads + "/link.txt");
    EXPECT_EQ(error_of(parcel("link.txt", b64("new"))), "Файл уже существует или нет доступа к загрузкам");
    EXPECT_FALSE(fs::exists(home.path("elsewhere")));
}

TEST_F(SavingTest, FailedWritesLeaveNothingBehind) {
    fs::remove(downloads);
    // The disk is a local and is destroyed before the fixture, so it is unmounted before the
    // scratch folder is removed.
    scratch::Disk disk(downloads);
    IRTA_NEED_MOUNT(disk);
    disk.fill();
    const std::string big = scratch::pattern(100'000);
    // On the full disk the file can still be created but its data finds no block, hence a write
    // error rather than a creation error. The file already begun must then be deleted.
    EXPECT_EQ(error_of(export_copy("png", b64(png + big))), "Ошибка записи");
    EXPECT_EQ(error_of(parcel("big.bin", b64(big))), "Ошибка записи");
    // names_in passes over the .filler that keeps the disk full, so an empty list means that no
    // partial file remains.
    EXPECT_TRUE(scratch::names_in(downloads).empty());

    // Read-only, the same commands fail one step earlier, at creating the file, and report that
    // instead.
    ASSERT_TRUE(disk.read_only());
    EXPECT_EQ(error_of(export_copy("png", b64(png))), "Не удалось создать файл в Загрузках");
    EXPECT_EQ(error_of(parcel("a.txt", b64("a"))), "Файл уже существует или нет доступа к загрузкам");
    EXPECT_TRUE(scratch::names_in(downloads).empty());
}

TEST_F(SavingTest, DesktopFolderNames) {
    const std::string bad = "Для имени папки используй буквы, цифры и пробелы";
    struct Case {
        std::string name, error;
    };
    // Letters and digits of other scripts count, as the Arabic digit and the Roman numeral show. A
    // leading dot is allowed here, unlike in parcel names, but a dot or space at the end is not.
    // The longest accepted name has 180 letters.
    const Case cases[] = {
        {"Проекты (2025)_v-1", ""},
        {".скрытая", ""},
        {"東京 ٣ Ⅻ", ""},
        {std::string(180, 'a'), ""},
        {" Отчёты", bad},
        {"Отчёты ", bad},
        {"Отчёты.", bad},
        {"a/b", bad},
        {"tab\tname", bad},
        {"emoji 🙂", bad},
        {"a+b", bad},
        {"", bad},
        {".", bad},
        {std::string(181, 'a'), bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = folder(c.name);
        EXPECT_EQ(error_of(a), c.error);
        if (c.error.empty()) {
            // A success answers with the folder's name, not its path.
            EXPECT_EQ(a.value, c.name);
            EXPECT_TRUE(fs::is_directory(desktop + "/" + c.name));
        }
    }
    EXPECT_EQ(scratch::names_in(desktop).size(), 4u);
}

TEST_F(SavingTest, DesktopFolderOnlyFromTheQuickPanelPage) {
    struct Case {
        std::string label, address, error;
    };
    const std::string refused = "Открой мини-чат";
    // One text covers a wrong window and a wrong page. The page is accepted under three origins,
    // but an added port makes it a different origin and is refused.
    const Case cases[] = {
        {"quick", panel, ""},
        {"quick", "http://irta.localhost/quick.html", ""},
        {"quick", "https://irta.localhost/quick.html", ""},
        {"quick", "irta://localhost:1234/quick.html", refused},
        {"quick", "https://irta.localhost:8443/quick.html", refused},
        {"quick", "irta://localhost/index.html", refused},
        {"quick", "https://example.com/quick.html", refused},
        {"quick", "", refused},
        {"mascot", panel, refused},
        {"main", panel, refused},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + " " + c.address);
        std::string name = "Папка " + std::to_string(n++);
        EXPECT_EQ(error_of(folder(name, c.label, c.address)), c.error);
        EXPECT_EQ(fs::exists(desktop + "/" + name), c.error.empty());
    }
}

TEST_F(SavingTest, DesktopFolderThatExistsOrCannotBeMade) {
    home.folder.dir("Desktop/Старая");
    home.folder.write("Desktop/файл", "keep");
    EXPECT_EQ(error_of(folder("Старая")), "Такая папка уже есть на рабочем столе");
    // A plain file blocks the name just as a folder does and keeps its content.
    EXPECT_EQ(error_of(folder("файл")), "Такая папка уже есть на рабочем столе");
    EXPECT_EQ(scratch::slurp(desktop + "/файл"), "keep");

    // With the desktop itself missing the command must fail; creating the parent folders on the
    // way would hide that.
    fs::remove_all(desktop);
    EXPECT_EQ(error_of(folder("Новая")), "Нет доступа к рабочему столу. Проверь разрешения Ирты.");

    // The disk creates the desktop folder again, so this time the parent exists and only the
    // read-only file system stops the new folder. Where mounting is not possible the test ends
    // here as skipped, after the checks above have run.
    scratch::Disk disk(desktop);
    IRTA_NEED_MOUNT(disk);
    ASSERT_TRUE(disk.read_only());
    EXPECT_EQ(error_of(folder("Новая")), "Нет доступа к рабочему столу. Проверь разрешения Ирты.");
}

}  // namespace
