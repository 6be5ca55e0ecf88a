// Web views: the shared web context, the irta page scheme, the invoke bridge and navigation.
#include "platform/linux/webview.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "lib/frame/bridge.hpp"
#include "lib/frame/commands.hpp"
#include "lib/helpers/config.hpp"
#include "lib/helpers/guard.hpp"
#include "lib/helpers/runner.hpp"
#include "lib/frame/navigation.hpp"
#include "platform/linux/owned.hpp"
#include "lib/frame/page_scripts.hpp"
#include "lib/frame/windows.hpp"
#include "platform/linux/assets.hpp"
#include "platform/linux/quick_drop.hpp"
#include "platform/linux/registry.hpp"

namespace webview {

using json = nlohmann::json;

static WebKitWebContext* context = nullptr;

static void answer_scheme(WebKitURISchemeRequest* request, int status, std::string_view body,
                          std::string_view type, std::string_view csp) {
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_data(body.data(), gssize(body.size()), nullptr);
    g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    // The response's content type is taken as the bare MIME type: with "; charset=..." in it,
    // nosniff refuses every script and style sheet. The charset travels in the header.
    webkit_uri_scheme_response_set_content_type(response, std::string(type.substr(0, type.find(';'))).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", std::string(type).c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    if (!csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", std::string(csp).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
}

static void serve(WebKitURISchemeRequest* request) {
    static constexpr std::string_view missing = "Не найдено";
    auto address = navigation::parse(webkit_uri_scheme_request_get_uri(request));
    std::string path = address ? address->path : "";
    if (!address || address->host != "localhost" || path.size() < 2 || path[0] != '/' ||
        path.find("/../") != std::string::npos) {
        return answer_scheme(request, 404, missing, "text/plain; charset=utf-8", "");
    }
    path.erase(0, 1);
    auto file = assets::find(path);
    if (!file) return answer_scheme(request, 404, missing, "text/plain; charset=utf-8", "");
    const auto& h = registry::handlers();
    if (h.served) {
        if (auto page = h.served(path, *file)) return answer_scheme(request, 200, *page, assets::mime(path), assets::policy(path));
    }
    answer_scheme(request, 200, *file, assets::mime(path), assets::policy(path));
}

static void on_scheme(WebKitURISchemeRequest* request, gpointer) {
    try {
        serve(request);
    } catch (...) {
        g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "Не найдено");
        webkit_uri_scheme_request_finish_error(request, error);
    }
}

// Tests only: IRTA_TEST_CERT names the service double's certificate, trusted for the service
// origin's host alone. Unset, only the system's trust applies.
static void trust_test_certificate() {
    const char* file = g_getenv("IRTA_TEST_CERT");
    auto service = navigation::parse(config::service_origin());
    if (!file || !*file || !service) return;
    g_autoptr(GTlsCertificate) cert = g_tls_certificate_new_from_file(file, nullptr);
    if (cert) webkit_web_context_allow_tls_certificate_for_host(context, cert, service->host.c_str());
}

// Notices: only the local chat client shows them (its reply notices, which it gates on the user's
// switch and on quiet mode); every other page and every other permission is refused.
static gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    bool allow = guard::run([&] {
        const char* uri = webkit_web_view_get_uri(view);
        return WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && uri && navigation::local_main(uri);
    }, false);
    if (allow) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
}

// WebKit forgets a grant with the process: the local origin starts granted, so a notice after a
// restart needs no new question; the page still asks nothing of the user's desktop unbidden.
static void on_notification_permissions(WebKitWebContext* ctx, gpointer) {
    guard::run([&] {
        g_autoptr(WebKitSecurityOrigin) local = webkit_security_origin_new_for_uri(
            (std::string(config::local_origin) + "/").c_str());
        GList allowed{local, nullptr, nullptr};
        webkit_web_context_initialize_notification_permissions(ctx, &allowed, nullptr);
    });
}

void start() {
    std::string data = std::string(g_get_user_data_dir()) + "/irta";
    std::string cache = std::string(g_get_user_cache_dir()) + "/irta";
    g_autoptr(WebKitWebsiteDataManager) manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context, "irta", on_scheme, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "irta");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "irta");
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_notification_permissions), nullptr);
    trust_test_certificate();
}

// A reply channel kept until its command answers; answered and released on the main thread.
struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
struct Pending {
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
    owned::Object<JSCContext> js;
};

static void answer(JSCContext* js, WebKitScriptMessageReply* reply, const std::string& text) {
    g_autoptr(JSCValue) v = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, v);
}

static std::string answer_text(const commands::Answer& a) {
    json out = a.ok ? json{{"ok", true}, {"value", a.value}} : json{{"ok", false}, {"error", a.error}};
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

static void refuse(WebKitScriptMessageReply* reply, std::string_view text) {
    webkit_script_message_reply_return_error_message(reply, std::string(text).c_str());
}

// Pages whose event facilities (listen, emit) the shell grants.
static bool events_granted(const std::string& label) {
    const windows::Entry* entry = windows::find(label);
    return entry && entry->events;
}

// Answers the page once: refused, or handed to the command surface or the event delivery.
// `handed`: the reply now belongs to the command surface, which answers it exactly once.
static void take(const std::string& label, JSCValue* value, WebKitScriptMessageReply* reply, bool& handed) {
    registry::Window* w = registry::find(label);
    const char* uri_c = w ? webkit_web_view_get_uri(w->view) : nullptr;
    std::string uri = uri_c ? uri_c : "";
    if (!w || !navigation::bridge_allowed(label, uri) || !jsc_value_is_string(value))
        return refuse(reply, bridge::refused_text);
    g_autofree gchar* raw = jsc_value_to_string(value);
    bridge::Message message = bridge::read(raw ? std::string_view(raw) : std::string_view(), w->token);
    if (auto* no = std::get_if<bridge::Refused>(&message)) return refuse(reply, no->text);
    if (auto* e = std::get_if<bridge::Emit>(&message)) {
        if (!events_granted(label)) return refuse(reply, bridge::refused_text);
        deliver(e->target, e->event, e->payload.dump(-1, ' ', false, json::error_handler_t::replace));
        return answer(jsc_value_get_context(value), reply, answer_text(commands::ok()));
    }
    auto& call = std::get<bridge::Invoke>(message);
    auto pending = std::make_shared<Pending>();
    pending->reply.reset(webkit_script_message_reply_ref(reply));
    pending->js.reset(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    handed = true;
    // The last reference goes with the answer, so the reply is released on the main thread.
    commands::handle(call.name, call.args, commands::Caller{label, uri}, [pending](commands::Answer a) mutable {
        auto send = [p = std::move(pending), t = answer_text(a)] { answer(p->js.get(), p->reply.get(), t); };
        if (shell::on_main_thread()) send();
        else shell::post_main(std::move(send));
    });
}

static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    bool handed = false;
    try {
        take(static_cast<const char*>(data), value, reply, handed);
    } catch (...) {
        // Every value is checked before it is read; this is the last resort, not the rule.
        if (!handed) refuse(reply, bridge::refused_text);
    }
    return TRUE;
}

void deliver(const std::string& label, const std::string& event, const std::string& payload) {
    registry::Window* w = registry::find(label);
    if (!w || !events_granted(label)) return;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri || !navigation::bridge_allowed(label, uri)) return;
    std::string script = page_scripts::deliver(event, payload);
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// No window of the host ever opens a second one: a link or window.open for the web goes to the
// user's browser (the address one argument of the opener), everything else goes nowhere.
static void hand_to_browser(const char* label, WebKitNavigationAction* action) {
    const windows::Entry* entry = windows::find(label ? label : "");
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (entry && uri && navigation::to_browser(entry->nav, uri)) runner::detached(runner::Tool::open, {uri});
}

static gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, const char* label) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        hand_to_browser(label, action);
        return TRUE;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const windows::Entry* entry = windows::find(label);
    // Where the shell takes file drops itself, a dropped file must not replace the page.
    bool dropped_file = entry && entry->shell_drops && g_str_has_prefix(uri ? uri : "", "file:");
    if (dropped_file || (entry && !navigation::allowed(entry->nav, uri ? uri : ""))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    return guard::run([&] { return decide(decision, type, static_cast<const char*>(data)); }, gboolean(FALSE));
}

// window.open comes here without a new-window decision first.
static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    guard::run([&] { hand_to_browser(static_cast<const char*>(data), action); });
    return nullptr;
}

static void on_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    guard::run([&] {
        const auto& h = registry::handlers();
        if (!h.title_changed) return;
        const char* title = webkit_web_view_get_title(view);
        h.title_changed(static_cast<const char*>(data), title ? title : "");
    });
}

// A click on a notification a page showed: WebKit hands the click to the page, whose handler
// picks the screen; a hidden window cannot bring itself up, so the host does.
static void on_notice_clicked(WebKitNotification*, gpointer data) {
    guard::run([&] {
        const auto& h = registry::handlers();
        if (h.notice_clicked) h.notice_clicked(static_cast<const char*>(data));
    });
}

static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    guard::run([&] { g_signal_connect(notification, "clicked", G_CALLBACK(on_notice_clicked), data); });
    return FALSE;  // WebKit's own handler shows it through the desktop's notification service
}

static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    const auto& h = registry::handlers();
    // A close that fails half way leaves the window up rather than gone without its page script.
    bool proceed = guard::run([&] { return h.close_request ? h.close_request(static_cast<const char*>(data)) : true; },
                              false);
    return proceed ? FALSE : TRUE;
}

static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    return guard::run([&]() -> gboolean {
        registry::Window* w = registry::find(static_cast<const char*>(data));
        if (!w) return FALSE;
        w->press_time = event->time;
        // Ctrl + right press on the mascot opens the tray's menu; the page never sees that press.
        const auto& h = registry::handlers();
        if (w->label == "mascot" && event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_SECONDARY &&
            (event->state & GDK_CONTROL_MASK) && h.menu_requested) {
            h.menu_requested();
            return TRUE;
        }
        return FALSE;
    }, gboolean(FALSE));
}

// Runs after the page: WebKit hands back only the keys the page did not take.
static gboolean on_key_left(GtkWidget* win, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    gtk_window_close(GTK_WINDOW(win));
    return TRUE;
}

// A page whose web process ended takes no script until a load brings it back.
// A window that exists only while it is open (the studio) and lost its own web process is closed:
// its next opening creates it afresh with a new process, and with it the page again. The others keep
// the reason, which every later page script answers with.
static gboolean close_lost(gpointer data) {
    guard::run([&] {
        if (registry::Window* w = registry::find(static_cast<const char*>(data)); w && !w->gone.empty())
            gtk_widget_destroy(GTK_WIDGET(w->window));
    });
    return G_SOURCE_REMOVE;
}

static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    guard::run([&] {
        registry::Window* w = registry::find(static_cast<const char*>(data));
        if (!w) return;
        w->gone = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "Веб-процесс окна превысил предел памяти"
                  : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "Веб-процесс окна остановлен"
                                                                   : "Веб-процесс окна завершился сбоем";
        const windows::Entry* entry = windows::find(w->label);
        if (entry && entry->own_process && entry->close.closes) g_idle_add(close_lost, data);
    });
}

static void run(registry::Window* w, const std::string& script) {
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

std::optional<std::string> evaluate(const std::string& label, std::string script) {
    registry::Window* w = registry::find(label);
    if (!w) return "Окно «" + label + "» закрыто";
    if (!w->gone.empty()) return w->gone;
    if (w->loaded) {
        run(w, script);
        return std::nullopt;
    }
    if (!w->waiting.push(std::move(script))) return "Страница окна «" + label + "» не загружается";
    return std::nullopt;
}

static void loaded(registry::Window* w) {
    w->loaded = true;
    for (const auto& script : w->waiting.take()) run(w, script);
}

// The star comes first: the other pages (the quick panel, the chat window with a web process of
// its own) load once the mascot's page has drawn its first frame, so their process start-up, GL
// and page scripts do not compete with it. A window shown before that loads at once.
static bool star_drawn = false;
static constexpr unsigned star_wait_ms = 5000;  // a mascot that never draws holds nobody up longer

static void load_deferred(registry::Window* w) {
    if (w->deferred.empty()) return;
    std::string address = std::exchange(w->deferred, {});
    webkit_web_view_load_uri(w->view, address.c_str());
}

void load(const std::string& label, const std::string& address) {
    registry::Window* w = registry::find(label);
    if (!w) return;
    w->deferred.clear();
    webkit_web_view_load_uri(w->view, address.c_str());
}

static void release_pages() {
    if (std::exchange(star_drawn, true)) return;
    for (registry::Window* w : registry::all()) load_deferred(w);
}

static void on_star_frame(GObject* view, GAsyncResult* result, gpointer) {
    g_autoptr(JSCValue) done = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    guard::run(release_pages);
}

// Answers after the second animation frame from now: the first one has then been drawn.
static void await_star_frame(registry::Window* w) {
    static constexpr const char* two_frames =
        "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))";
    webkit_web_view_call_async_javascript_function(w->view, two_frames, -1, nullptr, "irta-start", nullptr, nullptr,
                                                   on_star_frame, nullptr);
}

static void on_show(GtkWidget*, gpointer data) {
    guard::run([&] {
        if (registry::Window* w = registry::find(static_cast<const char*>(data))) load_deferred(w);
    });
}

// Scripts wait from the start of a load until its new document is there (committed); a load
// that fails before that ends too, and the old document takes them.
static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    guard::run([&] {
        registry::Window* w = registry::find(static_cast<const char*>(data));
        if (!w) return;
        if (event == WEBKIT_LOAD_STARTED) w->loaded = false;
        if (event == WEBKIT_LOAD_COMMITTED) w->gone.clear();
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) loaded(w);
        if (event == WEBKIT_LOAD_FINISHED && w->label == "mascot" && !star_drawn) await_star_frame(w);
    });
}

static void on_destroy(GtkWidget*, gpointer data) {
    guard::run([&] { registry::remove(static_cast<const char*>(data)); });
}

static std::string new_token() {
    g_autofree gchar* a = g_uuid_string_random();
    g_autofree gchar* b = g_uuid_string_random();
    return std::string(a) + b;
}

static void add_script(WebKitUserContentManager* content, const std::string& source) {
    g_autoptr(WebKitUserScript) s = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, s);
}

void keep(const std::string& label, const std::string& script) {
    registry::Window* w = registry::find(label);
    if (!w) return;
    add_script(w->content, script);
    evaluate(label, script);
}

// Keeps a hidden page's timers at full speed where the window table asks for it.
static void set_throttling(WebKitSettings* settings, bool throttled) {
    if (throttled) return;
    g_autoptr(WebKitFeatureList) list = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(list); ++i) {
        WebKitFeature* f = webkit_feature_list_get(list, i);
        std::string_view id = webkit_feature_get_identifier(f);
        if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageDOMTimerThrottlingAutoIncreases" ||
            id == "HiddenPageCSSAnimationSuspension" || id == "PageVisibilityBasedProcessSuppression" ||
            id == "DOMTimersThrottling")
            webkit_settings_set_feature_enabled(settings, f, FALSE);
    }
}

bool create_window(const std::string& label) {
    const windows::Entry* entry = windows::find(label);
    if (!entry || !context) return false;
    if (registry::find(label)) return true;

    registry::Window w;
    w.label = label;
    w.token = new_token();
    // The view holds the content manager from here on; this reference ends with the function.
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    w.content = content;
    std::string origin = entry->bridge == windows::Origin::service ? config::service_origin() : "";
    add_script(w.content, page_scripts::bridge(w.token, origin));
    if (entry->scripts)
        for (const auto& s : entry->scripts()) add_script(w.content, s);
    const char* key = g_intern_string(label.c_str());
    g_signal_connect(w.content, "script-message-with-reply-received::irta", G_CALLBACK(on_message), (gpointer)key);
    webkit_user_content_manager_register_script_message_handler_with_reply(w.content, "irta", nullptr);

    registry::Window* mascot = registry::find("mascot");
    g_autoptr(WebKitSettings) settings = webkit_settings_new_with_settings("enable-developer-extras", FALSE,
                                                                 "enable-back-forward-navigation-gestures", FALSE, nullptr);
    set_throttling(settings, entry->throttled);
    // An opaque page in a web process of its own covers its whole window with each paint, so it
    // looks the same painted without compositing, and its process keeps no layers in GL memory.
    // Transparent views keep compositing: painted without it they keep old frames under new ones.
    if (entry->own_process && !entry->transparent)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GObject* view;
    if (entry->own_process || !mascot)
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                     w.content, "settings", settings, nullptr));
    else  // shares the mascot's web process
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", mascot->view, "user-content-manager",
                                     w.content, "settings", settings, nullptr));
    w.view = WEBKIT_WEB_VIEW(view);
    if (entry->transparent) {
        GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(w.view, &clear);
    }
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_policy), (gpointer)key);
    g_signal_connect(w.view, "create", G_CALLBACK(on_create), (gpointer)key);
    g_signal_connect(w.view, "permission-request", G_CALLBACK(on_permission), nullptr);
    g_signal_connect(w.view, "show-notification", G_CALLBACK(on_show_notification), (gpointer)key);
    g_signal_connect(w.view, "notify::title", G_CALLBACK(on_title), (gpointer)key);
    g_signal_connect(w.view, "button-press-event", G_CALLBACK(on_press), (gpointer)key);
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_terminated), (gpointer)key);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load), (gpointer)key);
    if (entry->drops) {
        quick_drop::take(GTK_WIDGET(w.view), key);
        quick_drop::keep_keyboard(GTK_WIDGET(w.view));
    }

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w.window = GTK_WINDOW(win);
    gtk_window_set_title(w.window, std::string(entry->title).c_str());
    gtk_window_set_default_size(w.window, int(entry->width), int(entry->height));
    if (!entry->resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), int(entry->width), int(entry->height));
    gtk_window_set_resizable(w.window, entry->resizable);
    if (entry->min_width > 0) {
        GdkGeometry g{};
        g.min_width = int(entry->min_width);
        g.min_height = int(entry->min_height);
        gtk_window_set_geometry_hints(w.window, nullptr, &g, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(w.window, entry->decorated);
    if (entry->transparent) {
        GdkScreen* screen = gtk_widget_get_screen(win);
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
    }
    gtk_window_set_keep_above(w.window, windows::above(*entry));
    // No taskbar or pager entry: the application is reached through its windows, tray and shortcuts.
    gtk_window_set_skip_taskbar_hint(w.window, TRUE);
    gtk_window_set_skip_pager_hint(w.window, TRUE);
    gtk_window_set_focus_on_map(w.window, entry->focus_at_creation);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w.view));
    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), (gpointer)key);
    g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), (gpointer)key);
    if (entry->escape_closes) g_signal_connect_after(win, "key-press-event", G_CALLBACK(on_key_left), nullptr);
    w.effect = entry->material;
    w.radius = entry->radius;

    g_signal_connect(win, "show", G_CALLBACK(on_show), (gpointer)key);

    registry::Window* added = registry::add(std::move(w));
    std::string address = std::string(config::local_origin) + "/" + std::string(entry->page);
    if (label == "mascot") {
        shell::after(star_wait_ms, release_pages);
        webkit_web_view_load_uri(added->view, address.c_str());
    } else if (!star_drawn) {
        added->deferred = address;
    } else {
        webkit_web_view_load_uri(added->view, address.c_str());
    }
    if (entry->visible_at_creation) {
        gtk_window_set_position(added->window, GTK_WIN_POS_CENTER);
        gtk_widget_show_all(win);
    } else {
        gtk_widget_realize(win);
    }
    return true;
}

}  // namespace webview
