// The safe text edit: backup beside the file, new content in a temporary file, a re-read to
// catch another writer, then one rename. A name never holds a partly written file.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>

#include "catalog/catalog.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/helpers/utf8.hpp"

namespace catalog {

namespace {

// Edits a small text file by building the new content in memory and swapping it in with a rename.
// change checks the file, computes the result, leaves a finished backup beside it, writes the
// result to a temporary file and re-reads the original before the rename. The order matters: the
// original is replaced only once the backup exists and the content still matches what was first
// read. The verify hook is the only state shared between calls, guarded by hook_lock.
constexpr std::string_view wrong_kind = "Для правок доступны TXT, MD, CSV, TSV и LOG.";
constexpr std::string_view no_access = "Нет доступа к файлу";
constexpr std::string_view not_utf8 = "Нужен файл в UTF-8";
constexpr std::string_view too_big = "Нужен текст до 2 МБ.";
constexpr std::string_view no_match = "Точное совпадение не найдено. Файл не изменён.";
constexpr std::string_view no_change = "Изменений нет.";
constexpr std::string_view no_backup = "Не удалось сохранить резервную копию. Правка отменена.";
constexpr std::string_view no_copy = "Не удалось записать копию.";
constexpr std::string_view changed_meanwhile = "Файл изменился или занят. Повтори команду.";

std::mutex hook_lock;
std::function<void()> before_verify;

Changed failure(std::string_view text) { return {false, std::string(text)}; }


bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t w = write(fd, data.data(), data.size());
        if (w < 0) {
            // A signal before any byte was written is no failure, so the write is retried; short
            // writes continue with the rest.
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(w));
    }
    return true;
}

enum class Wrote { ok, exists, failed };

// A new file (never an existing one) with these permission bits and content, flushed to disk.
// A file this call created and could not finish is removed again.
Wrote write_new(const std::string& path, mode_t mode, std::string_view content) {
    file_io::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errno == EEXIST ? Wrote::exists : Wrote::failed;
    // The file starts as 0600 and gets its real mode here, because fchmod, unlike the mode given
    // to open, is not reduced by the umask.
    bool ok = fchmod(fd.get(), mode) == 0 && write_all(fd.get(), content) && fsync(fd.get()) == 0;
    // Some file systems report a failed write only on close, so a close error counts as a failed
    // file.
    if (!fd.close()) ok = false;
    if (ok) return Wrote::ok;
    unlink(path.c_str());
    return Wrote::failed;
}

// Gives a finished file its final name, refusing to replace anything there.
bool place_new(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // file systems without the flag: a hard link also refuses an existing name
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

void sync_folder(const std::string& folder) {
    file_io::Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) fsync(fd.get());
}

// Nanoseconds since the epoch, used in both the backup and the temporary name; a clock set before
// 1970 gives 0.
std::string stamp() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return std::to_string(ns < 0 ? 0 : ns);
}

bool blank(std::string_view s) { return utf8::trim(s).empty(); }

}  // namespace

// lstat looks at the link itself, so a symbolic link is not ordinary even if it points to a
// regular file.
bool ordinary(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

void set_before_verify(std::function<void()> hook) {
    std::lock_guard lock(hook_lock);
    before_verify = std::move(hook);
}

Changed change(const std::string& path, Edit op, std::string_view old_text, std::string_view new_text) {
    static const std::string_view editable[] = {"txt", "md", "csv", "tsv", "log"};
    std::string ext = lower_extension(path);
    bool known = false;
    for (auto e : editable) known = known || ext == e;
    if (!ordinary(path) || !known || new_text.size() > new_text_limit ||
        new_text.find('\0') != std::string_view::npos)
        return failure(wrong_kind);

    auto read = file_io::read_regular(path, file_text_limit, file_io::Links::refused);
    if (read.status == file_io::Regular::Status::not_opened) return failure(no_access);
    if (!read.ok() || !utf8::valid(read.bytes)) return failure(not_utf8);
    const std::string& text = read.bytes;
    if (text.size() > file_text_limit || text.find('\0') != std::string::npos) return failure(too_big);

    std::string next;
    // An empty old text is kept out because find would match it at position 0 and insert there.
    // Only the first match is replaced.
    if (op == Edit::replace && !old_text.empty()) {
        std::size_t at = text.find(old_text);
        if (at == std::string::npos) return failure(no_match);
        next = text;
        next.replace(at, old_text.size(), new_text);
    } else if (op == Edit::append && !blank(new_text)) {
        // Starts the addition on its own line in the file's style: "a" plus "b" gives "a\nb", or
        // "a\r\nb" if the file has any CRLF. Nothing is added after a final newline or in an empty
        // file.
        std::string_view sep = text.empty() || text.back() == '\n'            ? ""
                               : text.find("\r\n") != std::string::npos ? "\r\n"
                                                                          : "\n";
        next = text;
        next += sep;
        next += new_text;
    } else {
        return failure(no_match);
    }
    // Replacing a text with itself stops here, before a backup is made.
    if (next == text) return failure(no_change);

    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string when = stamp();
    std::string backup = (folder == "/" ? "" : folder) + "/" + name + "." + when + ".bak";
    std::string temp = (folder == "/" ? "" : folder) + "/.irta-" + when + ".tmp";
    mode_t mode = read.st.st_mode & 07777;

    // The backup is finished under the temporary name first, so its own name only ever
    // holds a complete copy, even if the process dies halfway.
    if (write_new(temp, mode, text) != Wrote::ok) return failure(no_backup);
    if (!place_new(temp, backup)) {
        unlink(temp.c_str());
        return failure(no_backup);
    }

    // The temporary name is free again, since place_new moved that file to the backup name;
    // otherwise the exclusive create would fail. If this write fails, the backup stays and the
    // original is untouched.
    if (write_new(temp, mode, next) != Wrote::ok) return failure(no_copy);

    {
        std::function<void()> hook;
        {
            // Copied under the lock but run outside it, so a hook may call set_before_verify
            // without deadlock.
            std::lock_guard lock(hook_lock);
            hook = before_verify;
        }
        if (hook) hook();
    }
    bool same = false;
    if (ordinary(path)) {
        auto again = file_io::read_regular(path, file_text_limit, file_io::Links::refused);
        // Compares the whole content, not times or sizes, so a same-length change by another
        // writer is caught too.
        same = again.ok() && again.bytes == text;
    }
    if (!same || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return failure(changed_meanwhile);
    }
    // The rename is an entry in the folder, so flushing the folder is what makes it last through a
    // crash.
    sync_folder(folder);
    return {true, utf8::lossy(backup)};
}

std::string lower_extension(const std::string& path) {
    std::size_t slash = path.rfind('/');
    // Cutting off the folder first keeps a dot in "/a.d/file" from counting as an extension.
    std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return ext;
}

}  // namespace catalog
