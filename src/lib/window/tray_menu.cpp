// The tray menu: its structure as data and the handler for each item.
#include "lib/window/tray_menu.hpp"

#include <cstdio>

#include "lib/frame/commands.hpp"
#include "lib/window/autostart.hpp"
#include "lib/window/chat.hpp"
#include "lib/helpers/config.hpp"
#include "lib/window/mascot.hpp"
#include "lib/window/quick.hpp"
#include "lib/window/selection.hpp"
#include "platform/contracts/shell.hpp"
#include "lib/window/studio.hpp"

namespace app {

using tray::Item;
using tray::Kind;

// The identifiers tie the menu to the clicks table and to the calls that later change a label or
// mark, so a rename must be made in all of them. Submenu headings have an empty one because they
// have no handler. The "quiet" mark starts off at each build, while "boot" shows the system's
// state, with unknown shown as off.
std::vector<Item> tray_items() {
    return {
        {"chat", "Открыть чат"},
        {"look", "Студия Ирты"},
        {"", "Инструменты", Kind::submenu, false,
         {{"quick", "Быстрый вопрос"}, {"grab", "Текст из приложения · Alt + Shift + X"}}},
        {"", "Управление", Kind::submenu, false,
         {{"show", "Показать Ирту в углу"},
          {"hide", "Скрыть маскота"},
          {"center", "Вернуть маскота в центр"},
          {"quiet", "Не беспокоить", Kind::check, false},
          {"boot", "Запускать при входе", Kind::check, autostart::enabled().value_or(false)}}},
        {"quit", "Завершить работу Ирты"},
    };
}

// Only a failed build gives false. A desktop without a tray host gets a note on stderr and still
// counts as built.
bool build_tray() {
    if (!tray::build(config::product, tray_items(), tray_clicked)) return false;
    if (!tray::host_present()) std::fputs(no_tray_host_note, stderr);
    return true;
}

void menu_gesture() { tray::popup(); }

// A null panel means no shortcut to show, so the bare label is set. With "Alt + Space" the item
// reads "Быстрый вопрос · Alt + Space".
void name_shortcuts(const char* panel, bool text) {
    tray::set_text("quick", panel ? std::string("Быстрый вопрос · ") + panel : "Быстрый вопрос");
    tray::set_text("grab", text ? "Текст из приложения · Alt + Shift + X" : "Текст из приложения");
}

static void switch_quiet() {
    // The state comes from the menu's own mark and is not kept here. An unknown mark counts as
    // off, which brings the mascot into view.
    const bool q = tray::checked("quiet").value_or(false);
    // The flag is set before quietChange is called, so the hook already sees the new value.
    const std::string script = std::string("window.irtaQuiet=") + (q ? "true" : "false") + ";window.quietChange?.()";
    for (const char* label : {"main", "quick", "mascot"})
        if (shell::exists(label)) shell::eval(label, script);
    if (q) put_away();
    else reveal(false);
}

static void switch_boot() {
    // When the state cannot be read, nothing is switched, as there is no telling which way the
    // click should go.
    if (auto on = autostart::enabled()) {
        if (*on) autostart::disable();
        else autostart::enable();
    }
    // The mark shows what the system now says, whatever the click did to it.
    tray::set_checked("boot", autostart::enabled() == true);
}

// What each item does, by identifier.
struct Click {
    std::string_view name;
    void (*run)();
};
static constexpr Click clicks[] = {
    {"chat", chat},
    {"look", appearance},
    {"quick", [] { quick(false); }},
    {"grab", selection},
    {"show", [] { reveal(false); }},
    {"center", [] { reveal(true); }},
    {"hide", put_away},
    {"quiet", switch_quiet},
    {"boot", switch_boot},
    {"quit", [] { shell::exit_app(0); }},
};

// An identifier with no entry in the table is ignored.
void tray_clicked(const std::string& id) {
    if (const auto* c = commands::sub_action(clicks, id)) c->run();
}

}  // namespace app
