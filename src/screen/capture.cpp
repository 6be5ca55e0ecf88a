// screen::capture: a private folder for the picture, the byte checks, Base64, and clean-up.
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/helpers/base64.hpp"
#include "lib/helpers/file_io.hpp"
#include "platform/contracts/grab.hpp"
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

static commands::Answer judge(const std::string& file) {
    if (!grab::primary_jpeg(file)) return commands::fail(std::string(recording_text));
    auto read = file_io::read_regular(file, max_picture, file_io::Links::refused);
    if (!read.ok()) return commands::fail(std::string(unreadable_text));
    const std::string& data = read.bytes;
    if (data.size() < 2 || data.size() > max_picture || static_cast<unsigned char>(data[0]) != 0xFF ||
        static_cast<unsigned char>(data[1]) != 0xD8)
        return commands::fail(std::string(bad_picture_text));
    return commands::ok(base64::encode(data));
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
