// The FILE slot fed by the application's open event, and the quick panel's `incoming` command.
#include "lib/window/incoming.hpp"

#include <mutex>
#include <sys/stat.h>
#include <utility>

#include "lib/helpers/base64.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/window/quick.hpp"
#include "platform/contracts/shell.hpp"
#include "lib/helpers/utf8.hpp"

namespace assistant {

static std::mutex file_lock;
static std::optional<std::string> FILE_SLOT;

void receive_file(std::string path) {
    {
        std::lock_guard lock(file_lock);
        FILE_SLOT = std::move(path);
    }
    // Without the panel the path waits: the page imports it when it next loads.
    if (!shell::exists("quick")) return;
    // The panel's own opening: the bar beside the mascot, un-minimised, its field focused.
    app::quick(false);
    shell::eval("quick", import_script);
}

std::optional<std::string> take_file() {
    std::lock_guard lock(file_lock);
    return std::exchange(FILE_SLOT, std::nullopt);
}

struct Kind {
    std::string_view ext;
    std::size_t limit;
};
static constexpr Kind kinds[] = {
    {"png", 12'000'000}, {"jpg", 12'000'000}, {"jpeg", 12'000'000}, {"webp", 12'000'000},
    {"txt", 44'000},     {"md", 44'000},      {"csv", 44'000},      {"json", 44'000},
    {"log", 44'000},     {"xml", 44'000},
};

static std::string ascii_lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The last path component, ignoring trailing separators; empty when there is none.
static std::string last_component(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string_view name = path.substr(path.rfind('/') + 1);
    if (name == "." || name == "..") return {};
    return std::string(name);
}

commands::Answer incoming(const commands::Caller& caller, const commands::json&) {
    using commands::fail;
    auto taken = take_file();
    if (!taken) return commands::ok();
    const std::string& path = *taken;

    std::string name = last_component(path);
    if (name.empty()) return fail("Нет имени");

    // A leading dot starts the name, not an extension.
    std::size_t dot = name.rfind('.');
    const Kind* kind = nullptr;
    if (dot != std::string::npos && dot > 0) {
        std::string ext = name.substr(dot + 1);
        if (utf8::lossy(ext) == ext) {
            ext = ascii_lower(ext);
            for (const auto& k : kinds)
                if (k.ext == ext) kind = &k;
        }
    }
    if (!kind) return fail("Выбери изображение или текстовый файл");

    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return fail("Файл недоступен");
    if (!S_ISREG(st.st_mode) || std::size_t(st.st_size) > kind->limit)
        return fail("Файл слишком большой или недоступен");

    // No link is followed and no device or pipe is waited on, even if the path was swapped.
    using Status = file_io::Regular::Status;
    auto read = file_io::read_regular(path, kind->limit, file_io::Links::refused);
    if (read.status == Status::not_opened) return fail("Нет доступа");
    if (read.status == Status::not_regular) return fail("Файл слишком большой или недоступен");
    if (read.status == Status::not_read) return fail("Ошибка чтения");
    if (read.over(kind->limit)) return fail("Файл слишком большой");
    return commands::ok(commands::json::array({utf8::lossy(name), base64::encode(read.bytes)}));
}

}  // namespace assistant
