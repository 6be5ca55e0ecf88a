// The chat window: chat, its boot check and the appearance-mode title signal.
#include "lib/window/chat.hpp"

#include "lib/helpers/later.hpp"
#include "lib/frame/navigation.hpp"
#include "platform/contracts/shell.hpp"

namespace app {

void boot_check() {
    if (shell::visible("main")) shell::eval("main", boot_script);
}

static void bring_up(bool to_chat) {
    if (!shell::exists("main")) return;
    shell::unminimize("main");
    shell::show("main");
    shell::focus("main");
    if (to_chat) shell::eval("main", "window.irtaReveal15?.()");
    // No thread: the page simply is not checked this time.
    later::run(std::chrono::seconds(8), boot_check);
}

void chat() { bring_up(true); }

void notice_clicked(std::string_view label) {
    if (label == "main") bring_up(false);
}

struct Look {
    const char* label;
    double radius;
    bool styled;  // also receives the style script
};
static constexpr Look looks[] = {{"main", 12, false}, {"quick", 32, true}, {"appearance", 12, true}};

void title_changed(std::string_view label, const std::string& title) {
    if (label != "main") return;
    const bool glass = title == "Ирта AI · glass";
    if (!glass && title != "Ирта AI · standard") return;
    auto address = shell::address("main");
    if (!address || !(navigation::local_main(*address) || navigation::cloud_main(*address))) return;
    shell::eval("main", "document.title='Ирта AI — Чат'");
    shell::post_main([glass] {
        for (const Look& look : looks) {
            if (!shell::exists(look.label)) continue;
            if (glass) shell::set_effect(look.label, "liquid-glass-regular", look.radius);
            else shell::set_effect(look.label, "", 0);
            if (look.styled)
                shell::eval(look.label, std::string("localStorage.macStyle15=localStorage.interface8='") +
                                            (glass ? "mono" : "color") + "';window.applyTheme?.()");
        }
    });
}

}  // namespace app
