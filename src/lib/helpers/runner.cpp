// posix_spawn with explicit streams, and the waiting rules of each run mode.
#include "lib/helpers/runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "lib/helpers/utf8.hpp"

// Starts helper programs with posix_spawn and waits for each in the way its caller needs: in the
// background, for a short window, under a time limit, or while exchanging data over pipes. The
// public calls go through spawn, which returns a Child with the pid and the host's pipe ends.
// exchange moves the data and closes those ends, and the pid must still be reaped afterwards.
// Where a child is killed, that comes before reaping, because until then its pid cannot be reused.
extern char** environ;

namespace runner {

using namespace std::chrono_literals;

constexpr auto watch_pause = 330ms;
// With 99 sleeps of 150 ms between 100 polls, a watched program gets about 14.85 s before it is
// killed.
constexpr int watch_polls = 100;
constexpr auto watch_interval = 150ms;

// readlink adds no terminator, so the length comes from n. "/opt/x/app" is cut to "/opt/x/" before
// the name is added. On failure the result is empty, which spawn refuses as not absolute.
static std::string beside_executable(std::string_view name) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string dir(buf, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    return dir + std::string(name);
}

// Guards both the program table and the host_only names.
static std::mutex table_lock;

static std::map<Tool, Program>& table() {
    static std::map<Tool, Program> t = {
        {Tool::open, {"/usr/bin/xdg-open", {}}},
        {Tool::launch, {"/usr/bin/gio", {"launch"}}},
        {Tool::curl, {"/usr/bin/curl", {}}},
        {Tool::ui, {beside_executable("irta-ui"), {}}},
    };
    return t;
}

// Returns a copy, so the caller can go on using it while set_program changes the table.
Program program(Tool tool) {
    std::lock_guard lock(table_lock);
    return table()[tool];
}

void set_program(Tool tool, Program p) {
    std::lock_guard lock(table_lock);
    table()[tool] = std::move(p);
}

static std::vector<std::string>& host_names() {
    static std::vector<std::string> names;
    return names;
}

void host_only(std::string name) {
    std::lock_guard lock(table_lock);
    // The "=" makes the prefix test match a whole variable name: "A=" matches "A=1" but not
    // "AB=1".
    host_names().push_back(std::move(name) + "=");
}

// The environment a tool's child gets: the host's own, less its engine settings for the user's
// programs. The strings stay owned by `environ`.
static std::vector<char*> child_environment(Tool tool) {
    std::vector<char*> env;
    const bool users = tool == Tool::open || tool == Tool::launch;
    std::lock_guard lock(table_lock);
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        bool drop = false;
        if (users)
            for (const auto& n : host_names()) drop = drop || entry.starts_with(n);
        if (!drop) env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

namespace {

enum class Stream { inherit, null, pipe };

// A descriptor of -1 means no pipe, or one already closed. There is no destructor, so whoever
// holds a Child must close its ends and reap its pid.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;  // the host's ends of piped streams
    int side = -1;                     // the host's end of a second input, fd 3 in the child
};

// Resetting the caller's variable makes a second close harmless and tells the loop in exchange
// that this stream is done.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void close_all(Child& c) {
    close_fd(c.in);
    close_fd(c.side);
    close_fd(c.out);
    close_fd(c.err);
}

// Gives the raw wait status, not the exit code, or -1 when waiting fails.
int reap(pid_t pid) {
    int st = -1;
    while (waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return st;
}

struct Actions {
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    // The host's copies of the child's pipe ends, closed when spawn returns. Were the write end of
    // an output to stay open here, reading it would never reach end of file.
    int child_ends[4] = {-1, -1, -1, -1};
    Actions() {
        posix_spawn_file_actions_init(&fa);
        posix_spawnattr_init(&attr);
    }
    ~Actions() {
        for (int& fd : child_ends) close_fd(fd);
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
    }
};

// Starts the program with the given streams; the child gets no descriptor beyond the three,
// an empty signal mask and the default SIGPIPE. `own_group` lets a kill reach its children too.
std::optional<Child> spawn(Tool tool, const std::vector<std::string>& args, Stream in, Stream out, Stream err,
                           bool own_group = false, bool side = false) {
    Program p = program(tool);
    // posix_spawn does not search PATH, and a relative path would depend on the current folder.
    if (p.path.empty() || p.path[0] != '/') return std::nullopt;

    std::vector<char*> argv;
    argv.push_back(p.path.data());
    for (auto& a : p.lead) argv.push_back(a.data());
    // argv needs writable pointers, so the arguments are copied. Both p and this copy must stay
    // unchanged until posix_spawn returns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    Actions a;
    Child c;
    int* host_ends[3] = {&c.in, &c.out, &c.err};
    Stream modes[3] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd) {
        if (modes[fd] == Stream::null) {
            posix_spawn_file_actions_addopen(&a.fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        } else if (modes[fd] == Stream::pipe) {
            int p2[2];
            // Close-on-exec keeps these ends out of programs that other threads start meanwhile;
            // the duplicates made by dup2 do not carry the flag.
            if (pipe2(p2, O_CLOEXEC) != 0) {
                close_all(c);
                return std::nullopt;
            }
            // the child reads its input end and writes the others
            int child_end = fd == 0 ? p2[0] : p2[1];
            *host_ends[fd] = fd == 0 ? p2[1] : p2[0];
            a.child_ends[fd] = child_end;
            posix_spawn_file_actions_adddup2(&a.fa, child_end, fd);
        }
    }
    if (side) {
        int p2[2];
        if (pipe2(p2, O_CLOEXEC) != 0) {
            close_all(c);
            return std::nullopt;
        }
        c.side = p2[1];
        a.child_ends[3] = p2[0];
        posix_spawn_file_actions_adddup2(&a.fa, p2[0], 3);
    }
    // File actions run in the order they were added, so this must follow the dup2 calls, whose
    // sources it would otherwise close. With a side input, descriptor 3 is kept as well.
    posix_spawn_file_actions_addclosefrom_np(&a.fa, side ? 4 : 3);

    sigset_t none, def;
    sigemptyset(&none);
    sigemptyset(&def);
    // An ignored signal stays ignored across exec, so the default has to be asked for explicitly.
    sigaddset(&def, SIGPIPE);
    posix_spawnattr_setsigmask(&a.attr, &none);
    posix_spawnattr_setsigdefault(&a.attr, &def);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 gives the child a new group numbered like its pid, which is what kill(-pid) aims
        // at.
        posix_spawnattr_setpgroup(&a.attr, 0);
    }
    posix_spawnattr_setflags(&a.attr, flags);

    std::vector<char*> env = child_environment(tool);
    // Failure is reported as a nonzero error number, and there is then no child to reap.
    if (posix_spawn(&c.pid, p.path.c_str(), &a.fa, &a.attr, argv.data(), env.data()) != 0) {
        close_all(c);
        return std::nullopt;
    }
    return c;
}

// What a streamed run adds to an exchange: output goes to `take` as it is read, and the run
// stops early (leaving the child to be killed) when `take` says false, `halt` becomes readable
// or `silence` passes without output.
struct Watch {
    const std::function<bool(std::string_view)>* take = nullptr;
    int halt = -1;
    std::chrono::milliseconds silence{0};
    // Keeps this value unless one of the stop rules fires, so streamed can tell an early stop from
    // a normal end.
    Ended ended = Ended::exited;
};

// Writes `request` (if any) to c.in and `side` to c.side, and collects c.out and c.err until
// both end. SIGPIPE is held back in this thread so a child that stops reading cannot end the host.
bool exchange(Child& c, std::string_view request, Output& o, std::string_view side = {}, Watch* watch = nullptr) {
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);

    struct Feed {
        int* fd;
        std::string_view data;
        std::size_t written = 0;
    };
    Feed feeds[2] = {{&c.in, request}, {&c.side, side}};
    for (auto& f : feeds) {
        // With nothing to send, closing at once gives the child end of file instead of leaving it
        // waiting for input.
        if (*f.fd >= 0 && f.data.empty()) close_fd(*f.fd);
        // A blocking write could wait on a full pipe while the child waits for its own output to
        // be read, and neither would move.
        if (*f.fd >= 0) fcntl(*f.fd, F_SETFL, fcntl(*f.fd, F_GETFL) | O_NONBLOCK);
    }
    bool ok = true;
    char buf[65536];
    auto heard = std::chrono::steady_clock::now();
    while (c.in >= 0 || c.side >= 0 || c.out >= 0 || c.err >= 0) {
        // Room for four streams and the halt descriptor, which sits at index n behind the open
        // streams.
        pollfd fds[5];
        int n = 0;
        int* which[4];
        for (int* fd : {&c.in, &c.side, &c.out, &c.err}) {
            if (*fd < 0) continue;
            bool input = fd == &c.in || fd == &c.side;
            fds[n] = {*fd, static_cast<short>(input ? POLLOUT : POLLIN), 0};
            which[n++] = fd;
        }
        int wait = -1;
        if (watch) {
            if (watch->halt >= 0) fds[n] = {watch->halt, POLLIN, 0};
            // Counted from the last output: with a silence of 5000 ms and 1200 ms gone, poll waits
            // 3800. A negative value would make poll wait forever, hence the floor of 0. After an
            // interrupted poll the rest is worked out anew, so signals do not stretch the limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(heard + watch->silence -
                                                                                std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const bool halting = watch && watch->halt >= 0;
        int ready = poll(fds, n + (halting ? 1 : 0), wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (watch && ready == 0) {
            watch->ended = Ended::silent;
            break;
        }
        // Looked at before the streams, so output that became ready in the same round is no longer
        // delivered.
        if (halting && fds[n].revents) {
            watch->ended = Ended::halted;
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int& fd = *which[i];
            if (&fd == &c.in || &fd == &c.side) {
                Feed& f = feeds[&fd == &c.in ? 0 : 1];
                // Also reached when the child has closed its end: with SIGPIPE blocked the write
                // then fails with EPIPE. A short write leaves the rest for the next round.
                ssize_t w = write(fd, f.data.data() + f.written, f.data.size() - f.written);
                if (w > 0) f.written += static_cast<std::size_t>(w);
                if (w < 0 && errno != EINTR && errno != EAGAIN) {
                    o.fed = false;  // the child stopped reading: keep collecting what it says
                    close_fd(fd);
                } else if (f.written == f.data.size()) {
                    // The last byte is out, and closing lets the child see the end of its input.
                    close_fd(fd);
                }
                continue;
            }
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0 && watch && &fd == &c.out) {
                // Only standard output restarts the silence clock; progress in feeding the child
                // does not.
                heard = std::chrono::steady_clock::now();
                if (!(*watch->take)(std::string_view(buf, static_cast<std::size_t>(r)))) {
                    watch->ended = Ended::refused;
                    break;
                }
            } else if (r > 0) {
                (&fd == &c.out ? o.out : o.err).append(buf, static_cast<std::size_t>(r));
            } else if (r == 0) {
                close_fd(fd);
            } else if (errno != EINTR && errno != EAGAIN) {
                ok = false;
                close_fd(fd);
            }
        }
        // The break after a refusal leaves only the inner loop, so the outer one is ended here.
        if (!ok || (watch && watch->ended != Ended::exited)) break;
    }
    close_all(c);

    timespec zero{0, 0};
    // A SIGPIPE raised by the writes above is still pending and would be delivered as soon as the
    // old mask returns, so it is consumed first. The zero timeout ends the loop when none is left.
    while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace

// True means only that the program started; how it ends is not reported.
bool detached(Tool tool, const std::vector<std::string>& args) {
    auto c = spawn(tool, args, Stream::inherit, Stream::inherit, Stream::inherit);
    if (!c) return false;
    pid_t pid = c->pid;
    try {
        std::thread([pid] { reap(pid); }).detach();
    } catch (...) {
        reap(pid);  // no thread to spare: wait here rather than leave a zombie
    }
    return true;
}

// A program still running when the window closes counts as handed over, and only an unsuccessful
// exit within it is refused. The status is checked before the time, so even a window of 0 gets one
// check; with 100 ms the checks fall at about 0, 40, 80 and 120 ms.
Start handed(Tool tool, const std::vector<std::string>& args, std::chrono::milliseconds window) {
    auto c = spawn(tool, args, Stream::inherit, Stream::inherit, Stream::inherit);
    if (!c) return Start::not_started;
    pid_t pid = c->pid;
    const auto end = std::chrono::steady_clock::now() + window;
    for (;;) {
        int st = -1;
        if (waitpid(pid, &st, WNOHANG) == pid) return success(st) ? Start::handed : Start::refused;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    try {
        std::thread([pid] { reap(pid); }).detach();
    } catch (...) {
        reap(pid);
    }
    return Start::handed;
}

// Blocks the calling thread through the pause and all the polls. The program gets its own group so
// that a kill at the time limit also reaches processes it started there.
bool watched(Tool tool, const std::vector<std::string>& args) {
    std::this_thread::sleep_for(watch_pause);
    auto c = spawn(tool, args, Stream::inherit, Stream::null, Stream::null, true);
    if (!c) return false;
    for (int poll_no = 1;; ++poll_no) {
        int st = -1;
        if (waitpid(c->pid, &st, WNOHANG) == c->pid) return success(st);
        if (poll_no == watch_polls) break;
        std::this_thread::sleep_for(watch_interval);
    }
    // the pid is not reaped yet, so neither it nor its group can have been reused
    kill(-c->pid, SIGKILL);
    kill(c->pid, SIGKILL);
    reap(c->pid);
    return false;
}

std::optional<Output> captured(Tool tool, const std::vector<std::string>& args) {
    auto c = spawn(tool, args, Stream::null, Stream::pipe, Stream::pipe);
    if (!c) return std::nullopt;
    Output o;
    bool ok = exchange(*c, {}, o);
    // Reaped before the exchange result is looked at, so a failed exchange leaves no zombie.
    o.status = reap(c->pid);
    if (!ok) return std::nullopt;
    return o;
}

// Waits without a time limit and returns the raw wait status.
std::optional<int> status(Tool tool, const std::vector<std::string>& args) {
    auto c = spawn(tool, args, Stream::inherit, Stream::inherit, Stream::inherit);
    if (!c) return std::nullopt;
    return reap(c->pid);
}

// A failed exchange still returns an Output, marked by fed being false, with whatever was read by
// then; nothing is returned only when the program did not start. The child has the extra input on
// descriptor 3 only when side is not empty.
std::optional<Output> piped(Tool tool, const std::vector<std::string>& args, std::string_view request,
                            std::string_view side) {
    auto c = spawn(tool, args, Stream::pipe, Stream::pipe, Stream::inherit, false, !side.empty());
    if (!c) return std::nullopt;
    Output o;
    if (!exchange(*c, request, o, side)) o.fed = false;
    o.status = reap(c->pid);
    return o;
}

std::optional<Streamed> streamed(Tool tool, const std::vector<std::string>& args, std::string_view request,
                                 std::string_view side, int halt, std::chrono::milliseconds silence,
                                 const std::function<bool(std::string_view)>& take) {
    auto c = spawn(tool, args, Stream::pipe, Stream::pipe, Stream::inherit, true, !side.empty());
    if (!c) return std::nullopt;
    const pid_t pid = c->pid;
    // Standard output goes to take, so only the fed flag of this object is used.
    Output o;
    Watch watch{&take, halt, silence};
    bool ok = exchange(*c, request, o, side, &watch);
    // Not reaped yet, so neither the pid nor its group can have been reused.
    if (watch.ended != Ended::exited || !ok) {
        // Without the kill, the reap below could wait indefinitely for a child that was stopped
        // early but still runs.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    Streamed s;
    s.status = reap(pid);
    s.fed = ok && o.fed;
    s.ended = watch.ended;
    return s;
}

// The trimmed output must equal the word, not merely contain it, and a run that did not succeed
// never matches.
bool says(const Output& run, std::string_view word) {
    if (!success(run.status)) return false;
    std::string text = utf8::lossy(run.out);
    return utf8::trim(text) == word;
}

}  // namespace runner
