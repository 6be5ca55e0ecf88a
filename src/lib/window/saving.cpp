// Create-new saves into Downloads and new folders on the desktop.
#include "lib/window/saving.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "lib/helpers/base64.hpp"
#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/frame/navigation.hpp"
#include "lib/helpers/user_dirs.hpp"
#include "lib/helpers/utf8.hpp"

namespace saving {

using commands::fail;

// Compares the first bytes with the format's signature. A buffer shorter than its signature fails
// on the size test, which runs before the compare. In a WebP file the word WEBP stands at offset
// 8, after the RIFF tag and a length that varies, so 12 bytes are needed.
static bool signed_as(std::string_view format, const std::string& b) {
    if (format == "jpg") return b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0;
    if (format == "png") return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0;
    if (format == "webp") return b.size() >= 12 && b.compare(8, 4, "WEBP") == 0;
    return false;
}

commands::Answer export_copy(const commands::Caller& caller, const commands::json& args) {
    std::string format = commands::text(args, "format");
    std::string data = commands::text(args, "data");
    // The length is bounded before decoding. Four base64 characters carry three bytes, so 48 000
    // 000 characters give at most 36 000 000 bytes.
    if (utf8::length(data) > 48'000'000) return fail("Размер превышен");
    auto bytes = base64::decode(data);
    if (!bytes) return fail("Не удалось прочитать изображение");
    // This has to run before the name is built: the format becomes the file's extension, and
    // passing here limits it to jpg, png or webp.
    if (!signed_as(format, *bytes)) return fail("Формат недоступен");
    auto folder = user_dirs::downloads();
    if (!folder) return fail("Нет папки Загрузки");
    std::string name = "Irta-" + std::to_string(file_io::now_ms()) + "." + format;
    switch (file_io::create_new(*folder + "/" + name, *bytes, O_RDWR)) {
    case file_io::Made::not_created: return fail("Не удалось создать файл в Загрузках");
    case file_io::Made::not_written: return fail("Ошибка записи");
    case file_io::Made::ok: break;
    }
    return commands::ok(name);
}

// One file name: no leading dot, no control characters, nothing a path or a shell treats specially.
static bool parcel_name(const std::string& name) {
    // The 240 counts bytes, not characters: a Cyrillic letter takes two in UTF-8, so 120 of them
    // fill it. Refusing a leading dot also refuses "." and "..".
    if (name.empty() || name.size() > 240 || name[0] == '.') return false;
    int32_t i = 0, n = int32_t(name.size());
    while (i < n) {
        UChar32 c;
        // U8_NEXT moves i past what it read and makes c negative for ill-formed bytes, so the loop
        // always ends and the next line refuses invalid UTF-8.
        U8_NEXT(name.data(), i, n, c);
        if (c < 0 || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
        // The c < 0x80 test keeps the cast honest: U+012F cut to one byte would be 0x2F, a slash,
        // and a valid letter would be refused.
        if (c < 0x80 && std::string_view("/\\:*?\"<>|").find(char(c)) != std::string_view::npos) return false;
    }
    return true;
}

commands::Answer save_parcel(const commands::Caller& caller, const commands::json& args) {
    std::string name = commands::text(args, "name");
    std::string data = commands::text(args, "data");
    // 13 981 016 characters is the base64 length of 10 MiB: 10 485 760 bytes make 3 495 254 groups
    // of three, the last one padded, at four characters each.
    if (utf8::length(data) > 13'981'016 || !parcel_name(name)) return fail("Недопустимый файл");
    auto bytes = base64::decode(data);
    if (!bytes) return fail("Файл повреждён");
    auto folder = user_dirs::downloads();
    if (!folder) return fail("Нет папки загрузок");
    // The caller chose this name, so a clash with an older file is likelier than in export_copy.
    // It is answered as an error, with no second try under another name.
    switch (file_io::create_new(*folder + "/" + name, *bytes, O_WRONLY)) {
    case file_io::Made::not_created: return fail("Файл уже существует или нет доступа к загрузкам");
    case file_io::Made::not_written: return fail("Ошибка записи");
    case file_io::Made::ok: break;
    }
    return commands::ok();
}


// Letters and digits of any script, space, "_", "-", "(", ")" and ".".
static bool folder_name(const std::string& name) {
    // The empty test must come first, since back() needs a character. Refusing a final dot also
    // refuses "." and "..", while a leading dot as in ".a" passes. The 180 counts bytes.
    if (name.empty() || name.size() > 180 || utf8::trim(name) != name || name.back() == '.') return false;
    int32_t i = 0, n = int32_t(name.size());
    while (i < n) {
        UChar32 c;
        U8_NEXT(name.data(), i, n, c);
        if (c < 0) return false;
        if (c < 0x80 && std::string_view(" _-().").find(char(c)) != std::string_view::npos) continue;
        int8_t type = u_charType(c);
        // The Alphabetic property does not cover decimal digits, so numbers are matched by their
        // category. A slash is neither kind, which keeps the name a single path component.
        bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
        if (!numeric && !u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return false;
    }
    return true;
}

commands::Answer make_desktop_folder(const commands::Caller& caller, const commands::json& args) {
    auto desktop = user_dirs::desktop();
    if (!desktop) return fail("Не найден рабочий стол");
    std::string name = commands::text(args, "name");
    if (!folder_name(name)) return fail("Для имени папки используй буквы, цифры и пробелы");
    // No separate look for an existing folder: mkdir creates or fails in one step, and EEXIST also
    // covers a plain file of that name. The umask narrows the 0777.
    if (::mkdir((*desktop + "/" + name).c_str(), 0777) != 0)
        return fail(errno == EEXIST ? "Такая папка уже есть на рабочем столе"
                                    : "Нет доступа к рабочему столу. Проверь разрешения Ирты.");
    return commands::ok(name);
}

}  // namespace saving
