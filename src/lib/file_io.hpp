// Small file primitives shared by the commands that read or create the user's files.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace file_io {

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
