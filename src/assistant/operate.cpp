// Only paths of the last search are acted on; edits go through catalog::change.
#include "assistant/operate.hpp"

#include "assistant/handoff.hpp"
#include "assistant/results.hpp"
#include "catalog/catalog.hpp"

namespace assistant {

namespace {

// Opens, reveals or edits one item of the last search. operate first looks the requested path up
// in the stored results and from then on uses the copied entry, whose app flag decides what is
// allowed. Opening and revealing go to handoff, edits to catalog::change, each inside
// commands::blocking.
constexpr std::string_view handed_over = "Запрос передан системе.";


// The comparison is exact, but the extension arrives in lower case, so "A.PDF" passes; a name
// without an extension does not.
bool openable(const std::string& path) {
    static const std::string_view types[] = {"md",  "txt", "csv", "tsv",  "pdf",  "png",  "jpg",
                                             "mp3", "mp4", "jpeg", "webp", "docx", "xlsx", "pptx"};
    std::string ext = catalog::lower_extension(path);
    for (auto t : types)
        if (ext == t) return true;
    return false;
}

}  // namespace

commands::Answer operate(const commands::Caller& caller, const commands::json& args) {
    std::string path = commands::text(args, "path");
    std::string op = commands::text(args, "op");
    Found entry;
    if (!in_results(path, &entry)) return commands::fail("Повтори поиск");

    if (op == "show" || op == "open") {
        bool started;
        if (op == "show") {
            started = commands::blocking([&] { return handoff::reveal(entry.path); });
        } else {
            // The type list limits only opening of files; applications skip it, and "show" accepts
            // any found item.
            if (!entry.app && !openable(entry.path)) return commands::fail("Этот тип можно показать в папке.");
            started = commands::blocking([&] { return handoff::open(entry.path, entry.app); });
        }
        if (!started) return commands::fail("Не удалось открыть");
        return commands::ok(std::string(handed_over));
    }
    if (op == "replace" || op == "append") {
        if (entry.app) return commands::fail("Нельзя менять приложения");
        std::string old_text = commands::text(args, "old");
        std::string new_text = commands::text(args, "new");
        auto edit = op == "replace" ? catalog::Edit::replace : catalog::Edit::append;
        auto r = commands::blocking([&] { return catalog::change(entry.path, edit, old_text, new_text); });
        // r.text holds the reason on failure and the backup path on success, so ok must be tested
        // first.
        if (!r.ok) return commands::fail(r.text);
        return commands::ok("Изменения сохранены. Резервная копия рядом с файлом\n" + r.text);
    }
    return commands::fail("Неизвестное действие");
}

}  // namespace assistant
