// A streamed child run whose output a page reads as it comes: each read's complete lines go to a
// page function as one call, `function(id, lines)`, with the id and the lines as JSON literals.
// Runs are known by (window, id) so the page can stop one; a run also ends on silence, on a
// bound crossed, or when its page is no longer the one that asked.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "lib/helpers/runner.hpp"

namespace stream {

inline constexpr std::size_t line_limit = 1 << 20;     // bytes of one line
inline constexpr std::size_t total_limit = 6'000'000;  // bytes of the whole output

// How long a run may stay silent: 90 s, or IRTA_STREAM_SILENCE_MS while tests set it.
std::chrono::milliseconds silence();

// A page's name for its run: 1 to 64 letters, digits and hyphens.
bool valid_id(std::string_view id);

struct Run {
    runner::Tool tool = runner::Tool::curl;
    std::vector<std::string> args;
    std::string input;     // written to the child's standard input
    std::string side;      // a second input on descriptor 3 (empty: none)
    std::string label;     // the window whose page reads the lines
    std::string address;   // that page's address when it asked: another document ends the run
    std::string function;  // the page function, a plain global name
    std::string id;
};

enum class End {
    done,         // the child ended on its own
    stopped,      // `stop` was called for it
    silent,       // no output for `silence()`
    over,         // a line or the whole output past its bound
    broken,       // output that is not UTF-8
    gone,         // the page went away or cannot take scripts
    taken,        // the window already has a run of this id
    not_started,  // the program could not start
};

struct Outcome {
    End end = End::not_started;
    int status = -1;    // the child's raw wait status
    bool fed = false;   // the whole input reached the child
    std::string rest;   // the output after its last newline
};

// Runs to the end, handing lines to the page on the way. Blocks: call from a blocking worker.
Outcome run(const Run& run);

// Ends the window's run of that id; false when it has none.
bool stop(std::string_view label, std::string_view id);

}  // namespace stream
