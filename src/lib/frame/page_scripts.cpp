// Texts of the page scripts: the page API, the chat start script and the appearance hook.
#include "lib/frame/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include "lib/helpers/config.hpp"

namespace page_scripts {

// Builds the JavaScript that runs inside the pages, passing text through literal(), whose JSON
// quoting keeps a value from ending the string it stands in and replaces invalid UTF-8 instead of
// throwing. The script from bridge keeps the listeners in the page, and the one from deliver calls
// them. The script from chat_start sets window.irtaOrigin, which the one from appearance_hook
// reads, so it has to run first for the service page to be recognised.
std::string literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bridge(std::string_view token, std::string_view service) {
    // The token lives in a constant inside the closure and travels with each invoke and emit,
    // while listen stays within the page and sends nothing. Delivery walks a copy of the listener
    // set, so a listener may remove itself meanwhile, and an exception is rethrown from a timer so
    // that the remaining listeners still run.
    return R"JS((() => {
  const service = )JS" + literal(service) + R"JS(;
  const local = location.protocol === "irta:" && location.host === "localhost";
  const cloud = service !== "" && location.origin === service && location.pathname === "/app.html";
  if ((!local && !cloud) || window.irtaBridge) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.irta;
  if (!handler) return;
  const token = )JS" + literal(token) + R"JS(;
  // Refusals by the shell arrive as Error objects; pages always get the text.
  const send = (message) => handler.postMessage(JSON.stringify(message))
    .catch((e) => { throw String(e && e.message || e); });
  const answer = (text) => {
    const a = JSON.parse(text);
    if (a.ok) return a.value;
    throw a.error;
  };
  const listeners = new Map();
  const api = Object.freeze({
    invoke(name, args) {
      return send({ kind: "invoke", token, name: String(name), args: args === undefined ? {} : args }).then(answer);
    },
    emit(target, event, payload) {
      return send({ kind: "emit", token, target: String(target), event: String(event),
                    payload: payload === undefined ? null : payload }).then(answer);
    },
    listen(event, fn) {
      const key = String(event);
      if (!listeners.has(key)) listeners.set(key, new Set());
      listeners.get(key).add(fn);
      return Promise.resolve(() => listeners.get(key).delete(fn));
    },
  });
  const deliver = (event, payload) => {
    for (const fn of [...(listeners.get(event) || [])]) {
      try { fn(payload); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };
  Object.defineProperty(window, "irtaBridge", { value: api });
  Object.defineProperty(window, "__irtaDeliver", { value: deliver });
})();)JS";
}

std::string deliver(std::string_view event, std::string_view payload_json) {
    // The payload is pasted in unquoted, so it must already be JSON: event x with {"a":1} ends as
    // ("x",{"a":1}). In a page without the bridge the && makes the call do nothing.
    return "window.__irtaDeliver&&window.__irtaDeliver(" + literal(event) + "," + std::string(payload_json) + ")";
}

std::string chat_start() {
    // The globals are set before the address test, the button only after it. The observer puts the
    // button back when the page redraws its bar; adding it triggers the observer once more, and
    // the id test ends that round.
    return R"JS((() => {
  window.irtaPlatform = "linux";
  window.irtaStreams68 = true;
  window.irtaHome = )JS" + literal(std::string(config::local_origin) + "/client/app.html") + R"JS(;
  window.irtaOrigin = )JS" + literal(config::service_origin()) + R"JS(;
  if (location.origin !== window.irtaOrigin || location.pathname !== "/app.html") return;
  const home = window.irtaHome;
  const place = () => {
    const bar = document.querySelector(".bar");
    if (!bar || bar.querySelector("#local18")) return;
    const button = document.createElement("button");
    button.id = "local18";
    button.type = "button";
    button.textContent = "В приложение";
    button.addEventListener("click", () => location.replace(home + "?login=1"));
    bar.appendChild(button);
  };
  const start = () => {
    place();
    new MutationObserver(place).observe(document.body, { childList: true, subtree: true });
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, { once: true });
  else start();
})();)JS";
}

std::string appearance_hook() {
    // The mode is signalled by changing the document title; modes other than the two named leave
    // it alone.
    return R"JS((() => {
  const path = location.pathname;
  const cloud = location.origin === window.irtaOrigin && path === "/app.html";
  if (path !== "/client/app.html" && !cloud) return;
  window.irtaAppearance15 = (mode) => {
    if (mode === "glass" || mode === "standard") document.title = "Ирта AI · " + mode;
  };
})();)JS";
}

}  // namespace page_scripts
