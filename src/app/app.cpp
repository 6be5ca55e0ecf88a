// Process entry: builds the shell, runs the setup routine and handles application events.
#include "app/app.hpp"

#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "cloud/telegram.hpp"
#include "lib/window/incoming.hpp"
#include "lib/window/chat.hpp"
#include "lib/helpers/later.hpp"
#include "lib/window/mascot.hpp"
#include "lib/window/quick.hpp"
#include "lib/window/selection.hpp"
#include "platform/contracts/shell.hpp"
#include "platform/contracts/shortcuts.hpp"
#include "lib/window/tray_menu.hpp"
#include "lib/frame/windows.hpp"
#include "lib/helpers/uri.hpp"

namespace app {

void pulse_loop(std::chrono::milliseconds every) {
    for (;;) {
        std::this_thread::sleep_for(every);
        if (!shell::exists("main")) return;
        shell::eval("main", pulse_script);
    }
}

void mascot_check() {
    if (shell::exists("mascot") && shell::visible("mascot")) {
        shell::eval("mascot", reload_check);
        shell::show("mascot");
    }
}

static bool start_pulse(std::chrono::milliseconds every) {
    return later::start([every] { pulse_loop(every); });
}

void on_shortcut(const shortcuts::Combo& combo, bool pressed) {
    if (!pressed) return;
    if (combo.key == "x") selection();
    else quick(true);
}

std::string shortcuts_script(const char* panel, bool text) {
    const nlohmann::json names{{"panel", panel ? nlohmann::json(panel) : nlohmann::json(nullptr)},
                               {"text", text ? nlohmann::json("Alt + Shift + X") : nlohmann::json(nullptr)}};
    return "window.irtaShortcuts=" + names.dump() + ";";
}

void register_shortcuts() {
    using namespace shortcuts;
    shortcuts::install(on_shortcut);
    const bool text = add({alt | shift, "x"});
    // Desktops often keep Alt+Space for the window menu.
    const char* panel = add({alt, "space"})           ? "Alt + Space"
                        : add({alt | shift, "space"}) ? "Alt + Shift + Space"
                                                      : nullptr;
    name_shortcuts(panel, text);
    shell::keep_script("quick", shortcuts_script(panel, text));
    // the star's hint and its × name the panel's shortcut too
    shell::keep_script("mascot", shortcuts_script(panel, text));
}

bool setup() {
    // Accessory policy: every window skips the taskbar and pager (the shell applies it).
    if (!shell::create("main")) return false;
    if (!build_tray()) return false;
    attach_move_handler();
    reveal(false);
    if (!start_pulse(std::chrono::seconds(30))) return false;
    if (!shell::create("quick")) return false;
    if (!later::run(std::chrono::milliseconds(950), mascot_check)) return false;
    register_shortcuts();
    return true;
}

bool close_request(std::string_view label) {
    const windows::Entry* w = windows::find(label);
    if (w && w->close.closes) return true;
    if (w && !w->close.tell.empty() && shell::exists(w->close.tell)) shell::eval(w->close.tell, std::string(w->close.script));
    shell::hide(label);
    return false;
}

std::optional<std::string> first_local_file(const std::vector<std::string>& addresses) {
    for (const auto& a : addresses)
        if (auto path = uri::file_path(a)) return path;
    return std::nullopt;
}

void open_files(const std::vector<std::string>& addresses) {
    if (auto path = first_local_file(addresses)) assistant::receive_file(*path);
}

void relaunched() { reveal(false); }

// Tests only: the chat page may also reach the Telegram stand-in named by IRTA_TEST_TELEGRAM.
static std::optional<std::string> served(std::string_view path, std::string_view page) {
    if (path != "client/app.html") return std::nullopt;
    auto test = cloud::telegram_test_server();
    if (!test) return std::nullopt;
    return cloud::widen_connect_policy(page, test->origin);
}

int run(int argc, char** argv) {
    shell::Handlers h;
    h.setup = setup;
    h.open = open_files;
    h.activate = relaunched;
    h.menu_requested = menu_gesture;
    h.close_request = close_request;
    h.title_changed = title_changed;
    h.notice_clicked = notice_clicked;
    h.served = served;
    std::string error;
    int status = 0;
    if (!shell::run(argc, argv, std::move(h), error, status)) {
        std::fprintf(stderr, "Не удалось открыть Ирту: %s\n", error.c_str());
        return 1;
    }
    return status;
}

}  // namespace app
