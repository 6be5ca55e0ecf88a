// The folder walk and name matching behind `locate`, and the safe text edit behind `operate`.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// Limits of one search.
inline constexpr std::size_t entry_budget = 75'000;  // entries examined over all folders
inline constexpr int deepest_lister = 13;             // folders this deep still queue their subfolders
inline constexpr std::size_t most_results = 30;

// Lower case (full Unicode mapping), ё as е, only Alphabetic and Nd/Nl/No characters kept.
std::string norm(std::string_view text);

// Breadth-first over `roots`; regular files (or, for `apps`, desktop entries, also matched by
// their Name) ranked by tier, then path. Paths are the file system's bytes.
std::vector<std::string> find(const std::vector<std::string>& roots, std::string_view query, bool apps);

// The roots of a file search: the user's Desktop, Documents, Downloads, Pictures, Music and
// Videos folders, those that resolve. And of an application search.
std::vector<std::string> file_roots();
std::vector<std::string> app_roots();

// Edits.
inline constexpr std::size_t new_text_limit = 16'000;
inline constexpr std::size_t file_text_limit = 2'000'000;

enum class Edit { replace, append };

struct Changed {
    bool ok = false;
    std::string text;  // the backup path (display form) on success, else the failure text
};

// Backup, temporary file, re-read and rename; the file is never left half-written.
Changed change(const std::string& path, Edit op, std::string_view old_text, std::string_view new_text);

// True if the path, not following a final symbolic link, is a regular file or a directory.
bool ordinary(const std::string& path);

// The extension of the last path component in ASCII lower case, "" for none or a dot-name.
std::string lower_extension(const std::string& path);

// Runs just before the re-read that guards the rename; tests play a concurrent writer here.
void set_before_verify(std::function<void()> hook);

}  // namespace catalog
