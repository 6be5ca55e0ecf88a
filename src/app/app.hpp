// Process entry and application state: build order, setup routine, close handling, threads.
#pragma once
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/contracts/shortcuts.hpp"

namespace app {

// Builds the shell and runs the event loop; the process status.
int run(int argc, char** argv);

// The setup routine, on the main thread after the mascot window exists; false ends the process.
bool setup();
// A close request on a window; true lets it close (only `appearance`), otherwise it is hidden.
bool close_request(std::string_view label);
// The open event: the first address that is a local file is handed to receive_file.
void open_files(const std::vector<std::string>& addresses);
// A second start without files asks for the companion: the mascot comes back to its corner.
void relaunched();
std::optional<std::string> first_local_file(const std::vector<std::string>& addresses);

// The shortcut handler: Alt+Shift+X reads the selection, the space combinations toggle the panel.
void on_shortcut(const shortcuts::Combo& combo, bool pressed);
// Alt+Shift+X, and Alt+Space or, when that is taken, Alt+Shift+Space; failures are ignored.
void register_shortcuts();
// The quick panel's and the star's pages' names of the shortcuts in effect: `irtaShortcuts` with the panel's and
// the selected text's, null where none could be had.
std::string shortcuts_script(const char* panel, bool text);

// The pulse thread's loop, with its interval so tests can run it quickly; the mascot check's body.
void pulse_loop(std::chrono::milliseconds every);
void mascot_check();

inline constexpr const char* pulse_script = "window.irtaPulse?.()";
// A page still being parsed has no star yet: it is judged once its document is there.
inline constexpr const char* reload_check =
    "(()=>{const c=()=>{if(!document.querySelector('#pet'))location.reload()};"
    "document.readyState==='loading'?addEventListener('DOMContentLoaded',c,{once:true}):c()})()";

}  // namespace app
