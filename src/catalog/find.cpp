// The breadth-first walk of a search: one listing per folder, no metadata read for pruned
// names, type from the listing where the file system gives it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "catalog/catalog.hpp"
#include "lib/helpers/file_io.hpp"
#include "lib/helpers/user_dirs.hpp"

namespace catalog {

namespace {

// Searches folder trees for names that match a query. `find` takes folders from a queue, so
// shallow ones are listed first, and each listed entry spends part of one budget shared by all
// roots. Matching names get a tier from 0 (equal) to 2 (contained), based on normalised text;
// desktop entries may also score by the Name inside the file. The matches are then sorted,
// stripped of duplicates and cut to the result limit, in that order, so the cut drops the weakest
// matches.
struct Candidate {
    int tier;
    std::string path;
};

// Paths compared component by component, each byte-wise: the separator sorts below every byte.
bool path_less(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Each byte is shifted up by one to leave 0 for the slash. Thus "a/b" sorts before "a-b",
        // although "-" is the smaller byte, and a folder's contents stay together.
        unsigned x = a[i] == '/' ? 0 : static_cast<unsigned char>(a[i]) + 1u;
        unsigned y = b[i] == '/' ? 0 : static_cast<unsigned char>(b[i]) + 1u;
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// Roots as single-slash paths without a trailing slash, so the order above is component-wise.
std::string clean(std::string_view p) {
    std::string out;
    for (char c : p) {
        // "//home//u/" becomes "/home/u", while "/" stays as it is. Overlapping roots then produce
        // identical path strings, which the duplicate removal in `find` relies on.
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string join(const std::string& folder, const char* name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

bool lower_ext_is(std::string_view name, std::string_view ext) {
    // At least one character must precede the dot, so ".desktop" alone does not count. `ext` must
    // be given in lower case, since only the name is folded.
    if (name.size() <= ext.size() + 1 || name[name.size() - ext.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char c = name[name.size() - ext.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != ext[i]) return false;
    }
    return true;
}

// The name without its last extension ("a.tar.gz" → "a.tar"); a leading dot is no extension.
std::string_view stem(std::string_view name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// `n` is the normalised full name, `s` its stem and `q` the query. For "report.pdf", "report"
// gives 0, "rep" gives 1, "pdf" gives 2 and "xyz" gives -1, no match.
int tier_of(const std::string& n, const std::string& s, const std::string& q) {
    if (n == q || s == q) return 0;
    if (s.compare(0, q.size(), q) == 0) return 1;
    if (n.find(q) != std::string::npos) return 2;
    return -1;
}

int score_name(std::string_view name, const std::string& q) {
    std::string_view st = stem(name);
    bool plain = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (plain) {
        // ASCII: the stem's form is a prefix of the name's
        std::string n = norm(name);
        // norm drops the dot: "report.pdf" becomes "reportpdf" and its stem "report", so the first
        // 6 characters are the stem's form. Other names have both forms computed in full.
        std::size_t keep = norm(st).size();
        std::string s = n.substr(0, keep);
        return tier_of(n, s, q);
    }
    return tier_of(norm(name), norm(st), q);
}

// The Name key of the [Desktop Entry] group, from the first 64 KiB of the file.
std::string entry_name(int dirfd, const char* file) {
    auto read = file_io::read_regular(file, 65535, file_io::Links::refused, dirfd);
    if (!read.ok()) return {};
    const std::string& text = read.bytes;
    bool in_group = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            if (in_group) break;
            in_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_group || line.rfind("Name", 0) != 0) continue;
        std::size_t i = 4;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '=') continue;
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        return std::string(line.substr(i));
    }
    return {};
}

int score_entry(int dirfd, const char* file, const std::string& q) {
    int best = score_name(file, q);
    // No tier beats 0, so the file need not be opened.
    if (best == 0) return 0;
    std::string name = entry_name(dirfd, file);
    if (name.empty()) return best;
    std::string m = norm(name);
    int t = m == q ? 0 : m.compare(0, q.size(), q) == 0 ? 1 : m.find(q) != std::string::npos ? 2 : -1;
    // The better of the two scores wins: a file name at tier 2 with a Name at tier 0 gives 0. An
    // entry without a readable Name keeps its file name's score.
    if (t >= 0 && (best < 0 || t < best)) best = t;
    return best;
}

}  // namespace

std::vector<std::string> find(const std::vector<std::string>& roots, std::string_view query, bool apps) {
    const std::string q = norm(query);
    if (q.empty()) return {};

    std::deque<std::pair<std::string, int>> queue;
    for (const auto& r : roots) queue.emplace_back(clean(r), 0);
    std::size_t counter = 0;
    std::vector<Candidate> found;

    while (!queue.empty() && counter < entry_budget) {
        auto [folder, depth] = std::move(queue.front());
        queue.pop_front();
        // a root that is a symbolic link, or anything that cannot be listed, is skipped
        file_io::Fd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!opened) continue;
        // From here on the stream owns the descriptor.
        file_io::Dir dir(fdopendir(opened.get()));
        if (!dir) continue;
        const int fd = opened.release();
        while (const dirent* e = readdir(dir.get())) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (counter == entry_budget) break;
            ++counter;
            // pruned before any metadata is read
            if (name[0] == '.' || std::strcmp(name, "node_modules") == 0 || std::strcmp(name, "$RECYCLE.BIN") == 0)
                continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (depth <= deepest_lister) queue.emplace_back(join(folder, name), depth + 1);
                continue;
            }
            if (type != DT_REG) continue;  // symbolic links are neither followed nor matched
            int tier;
            if (apps) {
                if (!lower_ext_is(name, "desktop")) continue;
                tier = score_entry(fd, name, q);
            } else {
                tier = score_name(name, q);
            }
            if (tier >= 0) found.push_back({tier, join(folder, name)});
        }
    }

    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.tier != b.tier) return a.tier < b.tier;
        return path_less(a.path, b.path);
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Candidate& a, const Candidate& b) { return a.tier == b.tier && a.path == b.path; }),
                found.end());
    if (found.size() > most_results) found.resize(most_results);
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& c : found) paths.push_back(std::move(c.path));
    return paths;
}

}  // namespace catalog
