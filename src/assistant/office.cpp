// Reads DOCX/XLSX documents from the last search and saves edited versions as new copies.
#include "assistant/office.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "assistant/results.hpp"
#include "lib/helpers/base64.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/helpers/utf8.hpp"

namespace assistant {

using commands::fail;

// Serves one document of the last search in two directions: without `data` its bytes go out as
// Base64, with `data` the decoded bytes become a new file in the same folder. Both directions
// first pass the same checks on caller, RESULTS entry, extension, file type and size. The source
// is only ever opened for reading.
static constexpr std::size_t source_limit = 12'000'000;
// Measured on the Base64 text before decoding. Four characters carry three bytes, so 24,000,000 of
// them give at most 18,000,000 bytes.
static constexpr std::size_t data_limit = 24'000'000;

static std::string ascii_lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

commands::Answer office_file(const commands::Caller& caller, const commands::json& args) {
    std::string wanted = commands::text(args, "path");
    auto data = commands::opt_text(args, "data");

    // Byte for byte, as `operate` does: a display form could name two files at once.
    Found entry;
    if (!in_results(wanted, &entry) || entry.app) return fail("Повтори поиск");
    const std::optional<std::string> source = entry.path;

    // Folder, stem and extension of the last component; a leading dot belongs to the stem.
    std::size_t slash = source->rfind('/');
    std::string folder = slash == std::string::npos ? "." : source->substr(0, slash);
    std::string name = slash == std::string::npos ? *source : source->substr(slash + 1);
    std::size_t dot = name.rfind('.');
    bool has_ext = dot != std::string::npos && dot > 0;
    std::string stem = has_ext ? name.substr(0, dot) : name;
    std::string ext = has_ext ? ascii_lower(utf8::lossy(name.substr(dot + 1))) : "";
    struct stat st;
    if ((ext != "docx" && ext != "xlsx") || ::lstat(source->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        std::size_t(st.st_size) > source_limit)
        return fail("Нужен DOCX или XLSX до 12 МБ");

    if (!data) {
        // Opened read-only, never through a link swapped in since the check.
        auto read = file_io::read_regular(*source, source_limit, file_io::Links::refused);
        if (!read.ok()) return fail("Нет доступа к документу");
        if (read.over(source_limit)) return fail("Нужен DOCX или XLSX до 12 МБ");
        return commands::ok(base64::encode(read.bytes));
    }

    if (utf8::length(*data) > data_limit) return fail("Слишком большой результат");
    auto bytes = base64::decode(*data);
    if (!bytes) return fail("Ошибка кодирования");
    if (bytes->size() < 4 || bytes->compare(0, 4, "PK\x03\x04") != 0) return fail("Ошибка формата");

    std::string copy = folder + "/" + utf8::lossy(stem) + " — Ирта " + std::to_string(file_io::now_ms()) + "." + ext;
    switch (file_io::create_new(copy, *bytes, O_RDWR)) {
    case file_io::Made::not_created: return fail("Не удалось создать копию");
    case file_io::Made::not_written: return fail("Ошибка записи");
    case file_io::Made::ok: break;
    }
    return commands::ok("Копия сохранена рядом с оригиналом\n" + utf8::lossy(copy));
}

}  // namespace assistant
