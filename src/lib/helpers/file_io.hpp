// Small file primitives shared by the commands that read or create the user's files.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace file_io {

// The one owner of an open descriptor: closed when the owner ends, so no return path leaks it.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now: false when there was nothing to close or close failed (a write that failed late).
    bool close();
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
};
// A directory stream, closed when its owner ends (with the descriptor it was opened on).
using Dir = std::unique_ptr<DIR, CloseDir>;

enum class Links { refused, followed };

// A bounded read of a regular file: opened without waiting on a pipe or device and, with
// Links::refused, never through a symbolic link; at most `limit` + 1 bytes are read, so a file
// over the limit is known as one without reading it whole.
struct Regular {
    enum class Status { ok, not_opened, not_regular, not_read };
    Status status = Status::not_opened;
    int error = 0;        // errno of the failed open
    struct stat st {};    // the opened file's status
    std::string bytes;    // ok: what was read
    bool ok() const { return status == Status::ok; }
    bool over(std::size_t limit) const { return bytes.size() > limit; }
};
Regular read_regular(const std::string& path, std::size_t limit, Links links, int dirfd = AT_FDCWD);

// Reads from an open descriptor until end of file or `limit` bytes; nothing on a read error.
std::optional<std::string> read_up_to(int fd, std::size_t limit);

enum class Made { ok, not_created, not_written };
// Creates `path` new (never replacing or following anything there), writes every byte and syncs
// it to the disk. A file whose writing or sync failed is deleted again. `access` is O_RDWR or
// O_WRONLY; the permission bits are 0666 before the file mode mask.
Made create_new(const std::string& path, std::string_view bytes, int access);

// Makes the folder and any missing parents, each with `mode`; true when it is a folder now.
bool make_folders(const std::string& path, unsigned mode);

// Milliseconds since the UNIX epoch.
long long now_ms();

}  // namespace file_io
