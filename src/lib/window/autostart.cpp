// Start at login through the XDG autostart entry of the current user.
#include "lib/window/autostart.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/helpers/config.hpp"
#include "lib/helpers/file_io.hpp"

namespace autostart {

static constexpr const char* file_name = "irta-ai.desktop";
// An entry larger than this is not ours to parse; it still counts as present.
static constexpr size_t read_limit = 64 * 1024;

static std::string folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = xdg && *xdg == '/' ? xdg : config::home() + "/.config";
    return base + "/autostart";
}

std::string entry_path() { return folder() + "/" + file_name; }

// One Exec argument: quoted when it holds a reserved character, then escaped for the file.
static std::optional<std::string> exec_argument(const std::string& path) {
    std::string quoted;
    bool reserved = false;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        if (std::string_view(" \t\"'\\><~|&;$*?#()`").find(char(c)) != std::string_view::npos) reserved = true;
    }
    for (char c : path) {
        if (reserved && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (reserved) quoted = "\"" + quoted + "\"";
    std::string escaped;  // the desktop file's own string escape
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

static std::optional<std::string> own_executable() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, size_t(n));
}

std::optional<bool> enabled() {
    std::string path = entry_path();
    auto read = file_io::read_regular(path, read_limit, file_io::Links::followed);
    if (read.status == file_io::Regular::Status::not_opened) {
        if (read.error == ENOENT) return false;
        return std::nullopt;
    }
    if (read.status == file_io::Regular::Status::not_regular) return std::nullopt;
    const std::string& text = read.bytes;
    // Desktops switch an entry off in place with Hidden=true.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
        at = end + 1;
    }
    return true;
}

bool enable() {
    auto exe = own_executable();
    auto exec = exe ? exec_argument(*exe) : std::nullopt;
    if (!exec) return false;
    std::string dir = folder();
    if (!file_io::make_folders(dir, 0700)) return false;
    std::string body = "[Desktop Entry]\nType=Application\nName=" + std::string(config::product) + "\nExec=" + *exec +
                       "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    // Written whole into a new temporary file, then renamed over the entry.
    std::string temp = dir + "/.irta-ai.desktop.XXXXXX";
    file_io::Fd fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return false;
    size_t off = 0;
    bool written = true;
    while (off < body.size()) {
        ssize_t n = write(fd.get(), body.data() + off, body.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        off += size_t(n);
    }
    written = written && fchmod(fd.get(), 0644) == 0 && fsync(fd.get()) == 0;
    written = fd.close() && written;
    if (!written || rename(temp.c_str(), entry_path().c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool disable() {
    return unlink(entry_path().c_str()) == 0 || errno == ENOENT;
}

}  // namespace autostart
