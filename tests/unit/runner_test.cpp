// The run modes against stand-in tools: argument vectors, waiting, killing and reaping.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "lib/helpers/runner.hpp"
#include "scratch.hpp"

using runner::Tool;
using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended but was
// not waited for still exists, so this is true only after it was reaped.
static bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Processes of a group that still run (a killed grandchild is reaped by init, not by us).
static int alive_in_group(pid_t group) {
    int alive = 0;
    DIR* proc = opendir("/proc");
    while (dirent* e = readdir(proc)) {
        // Entries of /proc that are not processes give no text with a closing bracket and are
        // skipped below.
        std::string stat = scratch::slurp(std::string("/proc/") + e->d_name + "/stat");
        // The command name stands in brackets and may itself hold spaces or brackets, as in "12
        // (a) b) S 1 12". Only what follows the last bracket can be split by position.
        std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state;
        int ppid, pgrp;
        // The first three fields after the name are the state, the parent and the process group.
        // State Z is a process already dead and waiting to be reaped, so it does not count as
        // running.
        if (sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group && state != 'Z')
            ++alive;
    }
    closedir(proc);
    return alive;
}

TEST(Runner, ArgumentsArriveAsOneVectorWithoutAShell) {
    scratch::Folder dir;
    scratch::Swap swap(Tool::open, scratch::recorder(dir, "tool", dir / "args"), {"--fixed"});
    std::vector<std::string> args = {"a b", "", "$(touch " + dir / "pwned" + ")", "*", "пример.рф", "'\"\\"};
    ASSERT_TRUE(runner::detached(Tool::open, args));
    ASSERT_TRUE(scratch::appears(dir / "args"));
    // Arguments that belong to the tool itself come before those of the call.
    args.insert(args.begin(), "--fixed");
    EXPECT_EQ(scratch::recorded(dir / "args"), args);
    EXPECT_FALSE(scratch::exists(dir / "pwned"));
}

// An empty result means that the program could not be started. A program that starts and then
// fails gives a result with its status, so the two must not be mixed up.
TEST(Runner, MissingOrRelativeProgramIsASpawnFailureInEveryMode) {
    for (std::string path : {"/nonexistent/tool", "relative/tool", ""}) {
        scratch::Swap swap(Tool::open, path);
        EXPECT_FALSE(runner::detached(Tool::open, {"x"})) << path;
        EXPECT_FALSE(runner::captured(Tool::open, {"x"})) << path;
        EXPECT_FALSE(runner::status(Tool::open, {"x"})) << path;
        EXPECT_FALSE(runner::piped(Tool::open, {"x"}, "req")) << path;
    }
}

TEST(Runner, DetachedLaunchReturnsAtOnceAndItsChildIsReaped) {
    scratch::Folder dir;
    // The script writes its pid under another name and then renames the file, so the test cannot
    // see the file while it is still empty.
    scratch::Swap swap(Tool::open, scratch::standin(dir, "slow", "echo $$ > '" + dir / "pid.new" + "'\nmv '" + dir / "pid.new" + "' '" + dir / "pid" + "'\nsleep 1\nexit 3"));
    auto start = Clock::now();
    ASSERT_TRUE(runner::detached(Tool::open, {}));
    // The script sleeps for a second, so returning within half a second proves that the call did
    // not wait for it.
    EXPECT_LT(seconds_since(start), 0.5);
    ASSERT_TRUE(scratch::appears(dir / "pid"));
    pid_t pid = std::stoi(scratch::slurp(dir / "pid"));
    // a zombie would keep the pid alive; the reaper thread must collect it
    bool reaped = false;
    // The loop allows 500 rounds of 10 milliseconds, five seconds in all, for a child that ends
    // after about one.
    for (int i = 0; i < 500 && !reaped; ++i) {
        reaped = gone(pid);
        if (!reaped) usleep(10000);
    }
    EXPECT_TRUE(reaped);
}

// Only a zero exit counts as success; output on either stream, even "yes", changes nothing.
TEST(Runner, WatchedRunJudgesTheExitAlone) {
    struct Row {
        const char* name;
        std::string body;
        bool result;
    } rows[] = {
        {"clean exit", "exit 0", true},
        {"exit 1 at once", "exit 1", false},
        {"killed by a signal", "kill -9 $$", false},
        {"output is discarded", "echo yes; echo no >&2; exit 2", false},
    };
    scratch::Folder dir;
    for (auto& r : rows) {
        scratch::Swap swap(Tool::ui, scratch::standin(dir, "ui", r.body));
        auto start = Clock::now();
        EXPECT_EQ(runner::watched(Tool::ui, {"v", "", "click"}), r.result) << r.name;
        // the 330 ms pause, then the first polls see the exit: no waiting for the rest
        double took = seconds_since(start);
        // The bound lies a little under the 330 millisecond pause to leave room for rounding in
        // the timing.
        EXPECT_GE(took, 0.32) << r.name;
        EXPECT_LT(took, 2.0) << r.name;
    }
}

TEST(Runner, WatchedRunKillsAChildThatNeverExitsAndLeavesNoProcess) {
    scratch::Folder dir;
    // the stand-in also leaves a child of its own behind in its process group
    scratch::Swap swap(Tool::ui, scratch::standin(dir, "hang", "echo $$ > '" + dir / "pid" + "'\nsleep 1000 &\nwait"));
    auto start = Clock::now();
    EXPECT_FALSE(runner::watched(Tool::ui, {"v", "", "click"}));
    double took = seconds_since(start);
    // The lower bound shows that a slow child is given its full time before it is killed; the
    // upper one leaves a loaded machine some seconds for the kill and the reaping.
    EXPECT_GE(took, 14.5);
    EXPECT_LT(took, 20.0);
    // The shell's pid is also used below as the id of its process group, which relies on the child
    // leading a group of its own.
    pid_t pid = std::stoi(scratch::slurp(dir / "pid"));
    // The shell is the runner's own child and must be reaped before the call returns, so there is
    // no waiting here, unlike for the grandchild.
    EXPECT_TRUE(gone(pid));
    // a killed grandchild may take a moment to die on a loaded machine: wait for it, never run on
    for (int i = 0; i < 100 && alive_in_group(pid) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(alive_in_group(pid), 0);
}

// The verdict needs both a clean exit and a standard output that is exactly "yes" once white space
// is trimmed from its ends.
TEST(Runner, ProbeVerdicts) {
    struct Row {
        const char* name;
        std::string body;
        bool yes;
    } rows[] = {
        {"yes and a line break", "printf 'yes\\n'", true},
        {"surrounding white space", "printf '  yes \\t\\n'", true},
        {"capitalised", "printf 'Yes\\n'", false},
        {"further words", "printf 'yes more\\n'", false},
        {"yes but a failing exit", "printf 'yes\\n'; exit 1", false},
        {"yes on standard error only", "printf 'yes\\n' >&2", false},
        {"invalid UTF-8 around it", "printf '\\377yes'", false},
    };
    scratch::Folder dir;
    for (auto& r : rows) {
        scratch::Swap swap(Tool::curl, scratch::standin(dir, "probe", r.body));
        auto out = runner::captured(Tool::curl, {});
        // A failing exit is still a finished run with a result, so this must hold in the row that
        // exits with 1 too.
        ASSERT_TRUE(out) << r.name;
        EXPECT_EQ(runner::says(*out, "yes"), r.yes) << r.name;
    }
}

// Both streams are filled at the same time. A runner that read one to its end before the other
// would leave the child stuck on a full pipe. The closing cat ends only because its input is
// empty.
TEST(Runner, CapturedRunKeepsBothStreamsApartAndReadsInputFromTheNullDevice) {
    scratch::Folder dir;
    // more than a pipe holds on both streams at once, and input that must read as empty
    scratch::Swap swap(Tool::curl, scratch::standin(dir, "both", "head -c 300000 /dev/zero | tr '\\0' o &\n"
                                                                  "head -c 300000 /dev/zero | tr '\\0' e >&2\n"
                                                                  "wait\ncat; exit 4"));
    auto out = runner::captured(Tool::curl, {});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->out, std::string(300000, 'o'));
    EXPECT_EQ(out->err, std::string(300000, 'e'));
    EXPECT_TRUE(WIFEXITED(out->status));
    // The exit code arrives together with the full output, so a failing program loses none of what
    // it said.
    EXPECT_EQ(WEXITSTATUS(out->status), 4);
}

TEST(Runner, TheHostsEngineSettingsStayOutOfTheUsersProgramsOnly) {
    scratch::Folder dir;
    // The form with a bare minus prints "unset" only for a variable that does not exist, so one
    // merely set to nothing would show up as a difference.
    std::string env = scratch::standin(dir, "env", "echo \"${IRTA_T_ENGINE-unset} ${IRTA_T_ENGINE_X-unset} ${IRTA_T_USER-unset}\"");
    setenv("IRTA_T_ENGINE", "2", 1);
    setenv("IRTA_T_ENGINE_X", "longer", 1);  // shares the name's start
    setenv("IRTA_T_USER", "kept", 1);
    // From here on the name is held back from the tools that start the user's programs, open and
    // launch. The host's own tools, curl and ui, must still see it.
    runner::host_only("IRTA_T_ENGINE");
    struct {
        Tool tool;
        const char* seen;
    } cases[] = {
        {Tool::open, "unset longer kept\n"},
        {Tool::launch, "unset longer kept\n"},
        {Tool::curl, "2 longer kept\n"},
        {Tool::ui, "2 longer kept\n"},
    };
    for (const auto& c : cases) {
        scratch::Swap swap(c.tool, env);
        // The same run mode serves all four tools, so what differs between the rows can only come
        // from the tool.
        auto out = runner::captured(c.tool, {});
        ASSERT_TRUE(out);
        EXPECT_EQ(out->out, c.seen) << static_cast<int>(c.tool);
    }
    // The variables belong to the whole test process and would be inherited by children of later
    // tests.
    unsetenv("IRTA_T_ENGINE");
    unsetenv("IRTA_T_ENGINE_X");
    unsetenv("IRTA_T_USER");
}

TEST(Runner, StatusRunGivesTheRawWaitStatus) {
    scratch::Folder dir;
    scratch::Swap swap(Tool::curl, scratch::standin(dir, "st", "exit 0"));
    // The result is present and zero, which is not the same as an empty result from a program that
    // never started.
    EXPECT_EQ(runner::status(Tool::curl, {}), 0);
    scratch::Swap swap2(Tool::curl, scratch::standin(dir, "st2", "kill -9 $$"));
    // A raw status keeps the signal that ended the child, which an exit code alone could not
    // express.
    auto st = runner::status(Tool::curl, {});
    ASSERT_TRUE(st);
    EXPECT_TRUE(WIFSIGNALED(*st));
    EXPECT_FALSE(runner::success(*st));
}

// The request is 1,048,576 bytes. With cat as the child, a host that wrote it all before reading
// would block: the child stops reading once its own output pipe is full.
TEST(Runner, PipedRequestReachesTheChildAndAChildThatStopsReadingCannotHurtTheHost) {
    scratch::Folder dir;
    std::string big(1 << 20, 'r');  // larger than a pipe: writing and reading must interleave
    {
        scratch::Swap swap(Tool::curl, scratch::standin(dir, "echo", "cat"));
        auto out = runner::piped(Tool::curl, {}, big);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->out, big);
        EXPECT_TRUE(out->fed);
        EXPECT_TRUE(runner::success(out->status));
    }
    {
        // The child closes its input without reading and then finishes normally, so the host's
        // write meets a pipe with no reader.
        scratch::Swap swap(Tool::curl, scratch::standin(dir, "deaf", "exec 0<&-; echo done"));
        auto out = runner::piped(Tool::curl, {}, big);  // a broken pipe must not end this process
        ASSERT_TRUE(out);
        EXPECT_EQ(out->out, "done\n");
        EXPECT_FALSE(out->fed);  // the caller learns that its request was cut short
        // A request cut short is reported apart from the exit: this child succeeded although it
        // did not take its input.
        EXPECT_TRUE(runner::success(out->status));
    }
}

// A fresh machine gets every tool the host starts by absolute path: scripts/deps.sh names the
// Debian package that provides each.
TEST(Runner, EveryToolIsInstalledByTheDependencyScript) {
    std::string deps = scratch::slurp(std::string(IRTA_SOURCE_DIR) + "/scripts/deps.sh");
    ASSERT_FALSE(deps.empty());
    for (auto tool : {runner::Tool::open, runner::Tool::launch, runner::Tool::curl}) {
        const std::string path = runner::program(tool).path;
        SCOPED_TRACE(path);
        scratch::Folder dir;
        std::string out = dir.path("owner");
        std::string command = "dpkg-query -S '" + path + "' > '" + out + "' 2>/dev/null";
        // The query fails when no installed package owns the path, and the test stops there, so it
        // needs a system with dpkg and these tools installed as packages.
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string owner = scratch::slurp(out);
        owner = owner.substr(0, owner.find(':'));  // "libglib2.0-bin: /usr/bin/gio"
        ASSERT_FALSE(owner.empty());
        // Dots and plus signs in the package name are escaped so that they match only themselves:
        // "libglib2.0-bin" becomes "libglib2\.0-bin". The characters required on both sides keep a
        // short name from matching inside a longer one.
        EXPECT_TRUE(std::regex_search(deps, std::regex("[\" ]" + std::regex_replace(owner, std::regex(R"([.+])"), R"(\$&)") + "[\" \\n]")))
            << owner << " is not installed by scripts/deps.sh";
    }
}

// Each way a run can end gets the same talking child. Apart from the plain exit, a background
// sleep keeps the process group alive, so the test can see that the whole group is killed and not
// just the shell.
TEST(Runner, StreamedRunHandsReadsAsTheyComeAndKillsTheGroupWhenItEndsEarly) {
    using namespace std::chrono_literals;
    enum How { exits, refuses, halts, falls_silent };
    struct Case {
        const char* what;
        How how;
        runner::Ended ended;
    };
    const Case cases[] = {
        {"the child ends by itself", exits, runner::Ended::exited},
        {"the reader wants no more", refuses, runner::Ended::refused},
        {"another thread halts it", halts, runner::Ended::halted},
        {"it goes quiet", falls_silent, runner::Ended::silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::Folder dir;
        // two writes apart in time, then (unless it exits) a grandchild holding the group open
        std::string tail = c.how == exits ? "" : "sleep 1000 &\nwait";
        // The script reads its input to the end before it speaks, so the request must have been
        // sent and its pipe closed before the first line can come.
        scratch::Swap swap(Tool::curl, scratch::standin(dir, "talk", "echo $$ > '" + dir / "pid" +
                                                                         "'\ncat > /dev/null\nprintf 'one\\n'\nsleep 0.3\nprintf 'two\\n'\n" + tail));
        int halt = eventfd(0, EFD_CLOEXEC);
        std::vector<std::string> reads;
        // The return value says whether the reader wants more. The text is stored before that is
        // decided, so the read that is refused still appears in the result.
        std::function<bool(std::string_view)> take = [&](std::string_view chunk) {
            reads.emplace_back(chunk);
            if (c.how == halts && reads.size() == 1) {
                // The halt is raised from another thread, as it would be in use, but joined at
                // once. It is therefore already set when the reader returns, and the second line
                // must not arrive.
                std::thread([halt] {
                    const std::uint64_t one = 1;
                    (void)!write(halt, &one, sizeof one);
                }).join();
            }
            return !(c.how == refuses && reads.size() == 2);
        };
        auto start = Clock::now();
        // The silence limit of 1.5 seconds is longer than the 0.3 second gap between the lines, so
        // both arrive before the child counts as quiet. The other cases get 60 seconds, beyond the
        // 20 checked below, so silence cannot be what ended them.
        auto run = runner::streamed(Tool::curl, {}, "the request", {}, halt, c.how == falls_silent ? 1500ms : 60s, take);
        close(halt);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->ended, c.ended);
        EXPECT_LT(seconds_since(start), 20.0);
        std::string all;
        for (const auto& r : reads) all += r;
        EXPECT_EQ(all, c.how == halts ? "one\n" : "one\ntwo\n");
        EXPECT_GE(reads.size(), c.how == halts ? 1u : 2u);  // the second line came as a read of its own
        if (c.how == exits) EXPECT_TRUE(runner::success(run->status));
        else EXPECT_TRUE(WIFSIGNALED(run->status) && WTERMSIG(run->status) == SIGKILL);
        pid_t pid = std::stoi(scratch::slurp(dir / "pid"));
        // Whatever the ending, the shell has been waited for by the time the call returns; only
        // the orphaned sleep may need the moment that the next loop gives it.
        EXPECT_TRUE(gone(pid));
        for (int i = 0; i < 100 && alive_in_group(pid) != 0; ++i) std::this_thread::sleep_for(50ms);
        EXPECT_EQ(alive_in_group(pid), 0);
    }
}
