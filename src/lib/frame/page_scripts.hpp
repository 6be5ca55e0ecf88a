// Texts of the page scripts the host installs before load or evaluates later.
// Values from outside only ever enter as JSON string literals.
#pragma once
#include <string>
#include <string_view>

namespace page_scripts {

// JSON literal of a text, safe to place inside a page script.
std::string literal(std::string_view text);

// The page API (`irtaBridge`), installed at document start in the top frame of allowed pages.
// `token` is the window's secret: a frame of another origin cannot read it. `service` is the
// service origin in the chat window (its /app.html page may use the bridge), else empty.
std::string bridge(std::string_view token, std::string_view service);
// Delivers an event to the page API's listeners.
std::string deliver(std::string_view event, std::string_view payload_json);

// The chat window's start script: platform globals and the service page's "В приложение" button.
std::string chat_start();
// Defines `irtaAppearance15`, the sending end of the title signal.
std::string appearance_hook();

}  // namespace page_scripts
