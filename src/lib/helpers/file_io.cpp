// Bounded reads and create-new writes.
#include "lib/helpers/file_io.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace file_io {

// Reads and creates files on raw descriptors, each held by an Fd that closes it on every return
// path. read_regular opens, checks what it opened and then reads through read_up_to; create_new
// writes through write_all, syncs, closes, and deletes the file if one of these steps fails. The
// read and write loops carry on after short counts and interrupted calls.
Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

bool Fd::close() {
    if (fd_ < 0) return false;
    // release() empties the owner first, so the destructor cannot close the same number again,
    // even when this close fails.
    return ::close(release()) == 0;
}

Regular read_regular(const std::string& path, std::size_t limit, Links links, int dirfd) {
    Regular r;
    const int nofollow = links == Links::refused ? O_NOFOLLOW : 0;
    Fd fd(::openat(dirfd, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | nofollow));
    if (!fd) {
        r.error = errno;
        return r;
    }
    // Asks the open descriptor rather than the path, so the answer holds for the very file that is
    // read.
    if (::fstat(fd.get(), &r.st) != 0 || !S_ISREG(r.st.st_mode)) {
        r.status = Regular::Status::not_regular;
        return r;
    }
    // With a limit of 10, an 11-byte result shows the file is too long. The status is still ok
    // then, so callers have to ask over(limit).
    auto bytes = read_up_to(fd.get(), limit + 1);
    if (!bytes) {
        r.status = Regular::Status::not_read;
        return r;
    }
    r.status = Regular::Status::ok;
    r.bytes = std::move(*bytes);
    return r;
}

std::optional<std::string> read_up_to(int fd, std::size_t limit) {
    std::string out;
    // The whole limit is allocated up front, however short the file is.
    out.resize(limit);
    std::size_t got = 0;
    while (got < limit) {
        ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    out.resize(got);
    return out;
}

bool make_folders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    // Starting at 1 skips the leading slash: "/a/b" is handled as "/a", then "/a/b". At npos,
    // substr yields the full path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        struct stat st;
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (::mkdir(part.c_str(), mode_t(mode)) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) return true;
    }
}

static bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

Made create_new(const std::string& path, std::string_view bytes, int access) {
    Fd fd(::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd) return Made::not_created;
    // Synced so that a disk that fails only at write-back still counts as a failed write.
    bool written = write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // close() stands first so that it runs even after a failed write, and its own failure counts
    // too.
    written = fd.close() && written;
    if (written) return Made::ok;
    ::unlink(path.c_str());
    return Made::not_written;
}

long long now_ms() {
    using namespace std::chrono;
    // Wall clock time, which can jump when the clock is set.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace file_io
