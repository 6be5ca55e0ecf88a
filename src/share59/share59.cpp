// The shared folder grant and the documents served out of its top level.
#include "share59/share59.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "lib/helpers/base64.hpp"
#include "platform/contracts/chooser.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/helpers/utf8.hpp"

namespace share59 {

using commands::Answer;
using commands::fail;

// One folder at a time is granted, and its canonical path lives in ROOT, in memory only, behind
// root_lock. share_folder replaces or clears it; shared_document takes a copy, lets find narrow
// the query to a single file and has serve open and read that file. Time passes between those
// stages, so find records the file's device and inode, and serve compares them, and the grant
// itself, again before it reads. The chooser and the disk work run through commands::blocking.
static std::mutex root_lock;
static std::optional<std::string> ROOT;

std::optional<std::string> root() {
    std::lock_guard lock(root_lock);
    return ROOT;
}

static void set_root(std::optional<std::string> value) {
    std::lock_guard lock(root_lock);
    ROOT = std::move(value);
}

// realpath allocates the result itself when given a null buffer, so it is copied and freed here.
// It fails for a path that does not exist.
static std::optional<std::string> canonical(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string r = resolved;
    std::free(resolved);
    return r;
}

static Answer choose() {
    chooser::Choice choice = chooser::folder(chooser_prompt);
    if (choice.outcome == chooser::Outcome::failed) return fail("Не удалось выбрать папку");
    // The chooser gives the exact path: nothing is trimmed, so a name ending in a line feed
    // still names the folder the user picked and no other.
    const std::string& path = choice.path;
    struct stat st;
    if (choice.outcome != chooser::Outcome::chosen || path.empty() || path[0] != '/' ||
        ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("Папка не выбрана");
    auto real = canonical(path);
    if (!real) return fail("Нет доступа");
    // Tested on the resolved path, so a link to the root or a path such as /tmp/.. is refused as
    // well.
    if (*real == "/") return fail("Выбери отдельную папку");
    set_root(*real);
    // The user sees only the last component, Docs for /home/Docs, made valid UTF-8 for the answer.
    return commands::ok(utf8::lossy(real->substr(real->rfind('/') + 1)));
}

Answer share_folder(const commands::Caller&, const commands::json& args) {
    // Cleared before anything else can fail: a failed or cancelled choice leaves no grant.
    set_root(std::nullopt);
    if (!args.at("enable").get<bool>()) return commands::ok("");
    try {
        return commands::blocking(choose);
    } catch (...) {
        return fail("Ошибка выбора");
    }
}

static constexpr std::size_t name_limit = 150;
static constexpr std::size_t size_limit = 10'485'760;
static constexpr std::size_t listed_names = 6;

// Only the part after the last dot counts: plan.v2.pdf is served, plan.pdf.exe is not, nor is a
// name without a dot. The name must already be in lower case.
static bool served_extension(const std::string& lowered) {
    static constexpr std::string_view served[] = {"docx", "xlsx", "pptx", "pdf", "txt",
                                                  "md",   "csv",  "jpg",  "jpeg", "png", "webp"};
    std::size_t dot = lowered.rfind('.');
    if (dot == std::string::npos) return false;
    std::string_view ext(lowered.c_str() + dot + 1);
    for (auto s : served)
        if (s == ext) return true;
    return false;
}

Search find(const std::string& query, const std::string& folder) {
    std::string q = utf8::lower(utf8::trim(query));
    if (utf8::length(q) < 2 || q[0] == '.' || q.find_first_of("/:\\") != std::string::npos)
        return {std::nullopt, "Уточни название документа"};

    file_io::Dir dir(::opendir(folder.c_str()));
    if (!dir) return {std::nullopt, "Папка недоступна"};
    std::vector<Hit> candidates;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        std::string raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        std::string name = utf8::lossy(raw);
        std::string lowered = utf8::lower(name);
        if (lowered.find(q) == std::string::npos) continue;
        if (lowered[0] == '.' || lowered[0] == '~' || lowered.size() > name_limit) continue;
        if (!served_extension(lowered)) continue;
        Hit hit{name, folder + "/" + raw};
        struct stat st;
        // A link is never served, nor a file reachable under a second name.
        if (::lstat(hit.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) continue;
        auto real = canonical(hit.path);
        if (!real || *real != hit.path) continue;
        hit.device = st.st_dev;
        hit.inode = st.st_ino;
        if (lowered == q) {
            candidates.assign(1, std::move(hit));
            break;
        }
        candidates.push_back(std::move(hit));
    }
    dir.reset();

    if (candidates.empty()) return {std::nullopt, "Не нашла документ в разрешённой папке. Проверь имя и расширение."};
    if (candidates.size() > 1) {
        std::string text = "Уточни полное имя файла и повтори просьбу. Нашла несколько вариантов — ";
        for (std::size_t i = 0; i < candidates.size() && i < listed_names; ++i) {
            if (i) text += ", ";
            text += candidates[i].name;
        }
        return {std::nullopt, text};
    }
    return {std::move(candidates[0]), {}};
}

Answer serve(const Hit& hit, const std::string& folder) {
    // O_NOFOLLOW: a file swapped for a link since the listing is refused, never opened through it.
    using Status = file_io::Regular::Status;
    auto read = file_io::read_regular(hit.path, size_limit, file_io::Links::refused);
    if (read.status == Status::not_opened)
        return fail(read.error == ELOOP ? "Доступ изменился" : "Не удалось открыть документ");
    const struct stat& st = read.st;
    auto real = canonical(hit.path);
    auto granted = root();
    bool same = read.status != Status::not_regular && st.st_nlink == 1 && st.st_dev == hit.device &&
                st.st_ino == hit.inode && real && *real == hit.path && granted && *granted == folder;
    if (!same) return fail("Доступ изменился");
    if (!read.ok()) return fail("Ошибка чтения");
    if (read.bytes.empty() || read.over(size_limit)) return fail("Нужен непустой файл до 10 МБ");
    return commands::ok({{"name", hit.name}, {"data", base64::encode(read.bytes)}});
}

Answer shared_document(const commands::Caller&, const commands::json& args) {
    auto folder = root();
    if (!folder) return fail("Папка не подключена");
    std::string query = commands::text(args, "query");
    try {
        return commands::blocking([&]() -> Answer {
            Search s = find(query, *folder);
            if (!s.hit) return fail(s.error);
            return serve(*s.hit, *folder);
        });
    } catch (...) {
        return fail("Ошибка поиска");
    }
}

}  // namespace share59
