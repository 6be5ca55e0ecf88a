// screen::capture: a private folder for the picture, the byte checks, Base64, and clean-up.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/base64.hpp"
#include "platform/grab.hpp"
#include "screen/screen.hpp"

namespace screen {

// The picture passes through a file: make_folder creates a private place, grab writes the JPEG
// there, and judge reads it back, checks it and encodes it. capture owns the folder and removes it
// whether judge answers or throws. Each stage that can fail has its own text for the user.
static constexpr std::size_t max_picture = 12'000'000;

// A new folder of our own (0700, not its parents) in the system's temporary directory.
static std::optional<std::string> make_folder() {
    std::error_code e;
    auto tmp = std::filesystem::temp_directory_path(e);
    if (e) return std::nullopt;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    auto folder = (tmp / ("irta-screen-" + std::to_string(getpid()) + "-" + std::to_string(ns))).string();
    // mkdir fails if the name already exists, even as a link, so success means the folder is new.
    if (mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

// Reads at most limit + 1 bytes, so an oversized file is known without reading it whole.
static std::optional<std::string> read_bounded(const std::string& path, std::size_t limit) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buffer[65536];
    for (;;) {
        // Asking for one byte past the limit tells a full-size file from a larger one. With
        // 12,000,000 as the limit, 183 full buffers leave 6,913 bytes to ask for.
        std::size_t want = std::min(sizeof buffer, limit + 1 - data.size());
        if (want == 0) break;
        ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, std::size_t(n));
    }
    close(fd);
    return data;
}

static commands::Answer judge(const std::string& file) {
    if (!grab::primary_jpeg(file)) return commands::fail(std::string(recording_text));
    auto data = read_bounded(file, max_picture);
    if (!data) return commands::fail(std::string(unreadable_text));
    // FF D8 are the two bytes every JPEG starts with; the size test comes first so that indexing
    // them is valid.
    if (data->size() < 2 || data->size() > max_picture || static_cast<unsigned char>((*data)[0]) != 0xFF ||
        static_cast<unsigned char>((*data)[1]) != 0xD8)
        return commands::fail(std::string(bad_picture_text));
    return commands::ok(base64::encode(*data));
}

commands::Answer capture() {
    auto folder = make_folder();
    if (!folder) return commands::fail(std::string(no_folder_text));
    const std::string file = *folder + "/screen.jpg";
    commands::Answer result;
    try {
        result = judge(file);
    } catch (...) {
        unlink(file.c_str());
        rmdir(folder->c_str());
        throw;
    }
    // The file goes first because rmdir removes only an empty folder. If no picture was written,
    // unlink fails harmlessly.
    unlink(file.c_str());
    rmdir(folder->c_str());
    return result;
}

}  // namespace screen
