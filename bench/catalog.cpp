// The search walk against find(1) with the same pruning, over one deterministic tree of user
// folders: prints both medians and the median of the per-round ratios.
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalog.hpp"

// Builds a throwaway tree of folders and empty files under /tmp, then times catalog::find and a
// spawned find process over the same roots in turn. The seeded generator decides names, sizes and
// branches, so adding or moving a draw changes the rest of the tree. One Counts is passed by
// reference through the recursion and sorts entries by whether the walk lists them. The first of
// 16 rounds is dropped, which leaves 15 samples per median, and the tree is deleted at the end.
extern char** environ;

namespace {

struct Counts {
    long walked = 0;  // entries the walk lists (pruned names included)
    long pruned = 0;  // entries inside pruned folders
    long deeper = 0;  // entries below the depth the walk reaches
};

std::uint32_t seed = 12345;
// A linear congruential step that wraps modulo 2^32. The low bits of such a generator repeat after
// short periods, so the lowest eight are dropped before callers take a remainder.
std::uint32_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

void touch(const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)); }

const char* const stems[] = {"report", "Отчёт", "notes", "IMG", "данные", "index", "Договор", "budget", "photo",
                             "план работ", "readme", "Счёт"};
const char* const exts[] = {".pdf", ".docx", ".txt", ".jpg", ".csv", ".js", ".md", ".xlsx", ".png", ""};

// Entries of a folder at `depth` (roots are 0) are listed while depth <= 14.
void count(int depth, Counts& c) { ++(depth <= 14 ? c.walked : c.deeper); }

void files(const std::string& dir, int depth, int n, Counts& c) {
    for (int i = 0; i < n; ++i) {
        // The divisors 12 and 10 are the lengths of stems and exts and must change with them.
        std::string name = std::string(stems[next() % 12]) + "_" + std::to_string(next() % 100000) + exts[next() % 10];
        touch(dir + "/" + name);
        count(depth, c);
    }
}

// A pruned folder: its name is listed, its contents never are.
void pruned(const std::string& dir, int depth, int n, Counts& c) {
    mkdir(dir.c_str(), 0755);
    count(depth, c);
    for (int i = 0; i < n; ++i) {
        std::string sub = dir + "/pkg" + std::to_string(i % 10);
        // The first ten passes create pkg0 to pkg9, so a folder exists before a file goes into it.
        // With n = 120 this counts 10 folders and 120 files, 130 entries.
        if (i < 10) mkdir(sub.c_str(), 0755), ++c.pruned;
        touch(sub + "/f" + std::to_string(i));
        ++c.pruned;
    }
}

void tree(const std::string& dir, int depth, Counts& c) {
    files(dir, depth, 8 + static_cast<int>(next() % 10), c);
    // Folders at depth 17 get files but no subfolders. That is three levels past the last listed
    // depth of 14, so the limit has something to cut off.
    if (depth >= 17) return;
    // a bushy top, then mostly single chains that go past the depth limit
    int subs = depth < 2 ? 5 : 1 + (next() % 8 == 0);
    for (int i = 0; i < subs; ++i) {
        std::string sub = dir + "/dir" + std::to_string(depth) + "_" + std::to_string(i);
        mkdir(sub.c_str(), 0755);
        count(depth, c);
        tree(sub, depth + 1, c);
    }
    if (next() % 25 == 0) pruned(dir + "/node_modules", depth, 120, c);
    if (next() % 15 == 0) pruned(dir + "/.cache", depth, 40, c);
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double run_find(const std::vector<std::string>& roots) {
    std::vector<std::string> args = {"/usr/bin/find"};
    args.insert(args.end(), roots.begin(), roots.end());
    // find numbers a root's children 1 where count() numbers them 0, so -maxdepth 15 matches depth
    // <= 14. No shell is involved, so the parentheses, the stars and the dollar sign need no
    // quoting.
    for (auto a : {"-mindepth", "1", "-maxdepth", "15", "(", "-name", ".*", "-o", "-name", "node_modules", "-o",
                   "-name", "$RECYCLE.BIN", ")", "-prune", "-o", "-type", "f", "-iname", "*report*", "-print"})
        args.push_back(a);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not grow or change from here until the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    auto t = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return -1;
    // The measured time runs until the child has exited, so it includes process start-up.
    waitpid(pid, nullptr, 0);
    double ms = ms_since(t);
    posix_spawn_file_actions_destroy(&fa);
    return ms;
}

// Takes a copy, so sorting leaves the caller's samples in round order. The input must not be
// empty; 15 samples give index 7, the exact middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/irta-bench-XXXXXX";
    std::string base = mkdtemp(tmpl);
    std::vector<std::string> roots;
    Counts c;
    for (auto name : {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Videos"}) {
        std::string r = base + "/" + name;
        mkdir(r.c_str(), 0755);
        roots.push_back(r);
        tree(r, 0, c);
    }
    std::printf("tree: %ld entries walked; %ld more inside pruned folders and %ld below the depth limit (%ld in all)\n",
                c.walked, c.pruned, c.deeper, c.walked + c.pruned + c.deeper);

    std::size_t hits = 0;
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < 16; ++round) {
        auto t = std::chrono::steady_clock::now();
        hits = catalog::find(roots, "report", false).size();
        double a = ms_since(t);
        double b = run_find(roots);
        if (round == 0) continue;  // warms the caches for both
        ours.push_back(a);
        theirs.push_back(b);
        // Both times of a ratio come from the same round, so a slow spell of the machine tends to
        // affect both sides.
        ratios.push_back(a / b);
    }
    std::printf("catalog::find: median %.1f ms (%zu results)\n", median(ours), hits);
    std::printf("find:          median %.1f ms\n", median(theirs));
    std::printf("median ratio catalog::find / find: %.2f\n", median(ratios));
    std::printf("@@\tfile search, catalog::find / find(1)\t%.2f\t\n", median(ratios));

    // FTW_DEPTH visits a folder after its contents, so remove() finds it empty; FTW_PHYS keeps the
    // walk from following links.
    nftw(base.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 32, FTW_DEPTH | FTW_PHYS);
    return 0;
}
