// Every child process the host starts: by absolute path with an argument vector, never
// through a shell or PATH, in one of seven run modes. The runner keeps no state between calls.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// What an invocation is for; the platform table says which program does it.
enum class Tool {
    open,    // a file, a folder or an https link, handed to the desktop's default handler
    launch,  // a desktop entry, started as an application
    curl,    // the cloud API client
    ui,      // the interface helper: press a control, send browser keys
};

struct Program {
    std::string path;               // absolute
    std::vector<std::string> lead;  // fixed arguments before the caller's
};

// The platform table. Tests point a tool at a stand-in executable.
Program program(Tool tool);
void set_program(Tool tool, Program program);

// A variable the host set in its own environment for the web engine it runs (not the user's
// setting): the user's programs (`open`, `launch`) start without it, the host's helpers with it.
void host_only(std::string name);

struct Output {
    int status = -1;  // raw wait status
    std::string out;
    std::string err;  // empty when standard error was inherited
    bool fed = true;  // the whole request reached the child's input and every stream was read
};

// A finished child succeeded only if it exited normally with code 0.
inline bool success(int status) { return status == 0; }

// Inherited streams; the child is reaped by a thread of its own. False only when the
// program could not be started; its exit status is never looked at.
bool detached(Tool tool, const std::vector<std::string>& args);

// A detached launch that watches the child's first moments: an opener that finds no program for
// an item exits at once with an error, one that hands it over exits 0 or keeps running (and is
// then left to its reaper, however long it runs). `window` bounds the watch.
enum class Start { not_started, refused, handed };
Start handed(Tool tool, const std::vector<std::string>& args, std::chrono::milliseconds window);

// For interface work that may hang on a prompt: 330 ms pause, output to the null device,
// up to 100 polls 150 ms apart, then SIGKILL and reaping. Never leaves a child behind.
// Call from a blocking worker.
bool watched(Tool tool, const std::vector<std::string>& args);

// Output and error piped and read to the end, input from the null device, no time limit.
std::optional<Output> captured(Tool tool, const std::vector<std::string>& args);

// All streams inherited; the raw wait status, or nothing when the program could not start.
std::optional<int> status(Tool tool, const std::vector<std::string>& args);

// `request` written to the child's input, which is then closed; output collected, error
// inherited. The tool's own options bound the time. Nothing only when the program could not
// start; a request cut short shows as `fed` false. A non-empty `side` is a second input the
// child reads on descriptor 3 (for data too large for the request itself).
std::optional<Output> piped(Tool tool, const std::vector<std::string>& args, std::string_view request,
                            std::string_view side = {});

// A streamed run: `request` and `side` as for `piped`, standard error inherited, and the output
// handed to `take` read by read as it arrives, on the calling thread. The child (its process
// group) is killed when `take` answers false, when the descriptor `halt` (-1: none) becomes
// readable, or after `silence` without output; it is reaped before this returns, so its pid
// stays valid for the kill. Nothing only when the program could not start. Call from a
// blocking worker.
enum class Ended { exited, refused, halted, silent };
struct Streamed {
    int status = -1;  // raw wait status (a killed child: SIGKILL)
    bool fed = true;  // the whole request reached the child
    Ended ended = Ended::exited;
};
std::optional<Streamed> streamed(Tool tool, const std::vector<std::string>& args, std::string_view request,
                                 std::string_view side, int halt, std::chrono::milliseconds silence,
                                 const std::function<bool(std::string_view)>& take);

// A probe's verdict: success, and the output (invalid UTF-8 replaced) trimmed equals `word`.
bool says(const Output& run, std::string_view word);

}  // namespace runner
