// Test fixtures on real files: a scratch folder, a home-folder override, a tiny full or read-only
// file system, calling a command through the router as a page would, and stand-in tools.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "lib/helpers/base64.hpp"
#include "lib/frame/commands.hpp"
#include "lib/helpers/runner.hpp"

namespace scratch {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, removed with everything in it.
struct Folder {
    fs::path root;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "irta-unit-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        root = pattern;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string path(const std::string& rel) const { return (root / rel).string(); }
    std::string write(const std::string& rel, const std::string& bytes) const {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string dir(const std::string& rel) const {
        fs::create_directories(root / rel);
        return path(rel);
    }
    std::string str() const { return root.string(); }
    std::string operator/(const std::string& rel) const { return path(rel); }
};

// Bytes that differ from position to position, so a shifted or truncated copy shows.
inline std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + i / 251) & 0xFF);
    return s;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets an environment variable for one scope.
struct Env {
    std::string name;
    std::optional<std::string> old;
    Env(std::string n, const std::optional<std::string>& value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
    ~Env() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

// The host's home folder (and its XDG config folder) inside a scratch folder.
struct Home {
    Folder folder;
    Env home{"IRTA_HOME", folder.root.string()};
    Env config{"XDG_CONFIG_HOME", (folder.root / ".config").string()};
    std::string path(const std::string& rel) const { return folder.path(rel); }
};

// A tiny tmpfs mounted on a folder: filled up, writes fail with ENOSPC; remounted read-only,
// nothing can be created. Root ignores permission bits, so only a real file system stops it.
struct Disk {
    std::string at;
    bool mounted = false;
    explicit Disk(std::string where, int kib = 64) : at(std::move(where)) {
        std::filesystem::create_directories(at);
        std::string options = "size=" + std::to_string(kib) + "k";
        mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~Disk() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
    // Takes every free block; the file system is full afterwards.
    void fill() {
        int fd = ::open((at + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) == 1) {
        }
        ::close(fd);
    }
    bool read_only() {
        return ::mount("tmpfs", at.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
};

#define IRTA_NEED_MOUNT(disk)                                                                    \
    if (!(disk).mounted)                                                                         \
    GTEST_SKIP() << "cannot mount a tmpfs here (needs CAP_SYS_ADMIN); failed-write case skipped"

// Calls a command through the router, as the bridge does, and waits for its answer.
inline commands::Answer invoke(const std::string& name, const commands::json& args, const std::string& label,
                               const std::string& address = "") {
    auto done = std::make_shared<std::promise<commands::Answer>>();
    auto result = done->get_future();
    commands::handle(name, args, {label, address}, [done](commands::Answer a) { done->set_value(std::move(a)); });
    return result.get();
}

// The error text of a failed answer, or "" for a success.
inline std::string error_of(const commands::Answer& a) { return a.ok ? "" : a.error; }
// The value, or the error text where it failed: for tables that mix both.
inline commands::json said(const commands::Answer& a) { return a.ok ? a.value : commands::json(a.error); }

inline std::string b64(const std::string& bytes) { return base64::encode(bytes); }

// Names in the folder other than the filler of a full disk.
inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != ".filler") r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// Writes `bytes` at an absolute path, creating the folders on the way.
inline void put(const std::string& path, const std::string& bytes = "") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Waits up to `seconds` for a file to appear (a detached child writes it after the call returned).
inline bool appears(const std::string& path, double seconds = 5) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (exists(path)) return true;
        ::usleep(10000);
    }
    return false;
}

// A shell script standing in for a tool.
inline std::string standin(const Folder& dir, const std::string& name, const std::string& body) {
    std::string p = dir.write(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(p, fs::perms(0755));
    return p;
}

// A stand-in that records its arguments into `record` (each ended by NUL) and exits with `code`.
inline std::string recorder(const Folder& dir, const std::string& name, const std::string& record, int code = 0) {
    return standin(dir, name,
                   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record + ".part'\nmv '" + record +
                       ".part' '" + record + "'\nexit " + std::to_string(code));
}

inline std::vector<std::string> recorded(const std::string& record) {
    std::vector<std::string> args;
    std::string cur;
    for (char c : slurp(record)) {
        if (c == 0) args.push_back(cur), cur.clear();
        else cur += c;
    }
    return args;
}

// Points a tool at a stand-in for one scope.
struct Swap {
    runner::Tool tool;
    runner::Program saved;
    Swap(runner::Tool t, std::string path, std::vector<std::string> lead = {}) : tool(t), saved(runner::program(t)) {
        runner::set_program(t, {std::move(path), std::move(lead)});
    }
    ~Swap() { runner::set_program(tool, saved); }
};

}  // namespace scratch
