// The test-only inspection channel: a 0600 Unix socket, one JSON request and answer per line.
// It exists only while IRTA_INSPECT names the socket path; the product never opens it.
#include "platform/linux/test_channel.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <chrono>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "lib/frame/commands.hpp"
#include "lib/helpers/guard.hpp"
#include "platform/linux/registry.hpp"
#include "platform/linux/webview.hpp"

namespace inspect {

using json = nlohmann::json;

// Answers JSON requests from a local socket about the live windows, and acts on them. start opens
// the socket and a thread that accepts connections; each connection gets a thread running client,
// which cuts the stream into lines and posts each request to the main thread, where serve may
// touch GTK and WebKit. The answer travels back through a promise on client's stack, so a
// connection handles one request at a time, in order. Operations that WebKit finishes later go
// through a heap Waiter and a helper thread, which leaves the main loop free to run their
// callbacks.
static json window_list() {
    json list = json::array();
    for (registry::Window* w : registry::all()) {
        GtkWidget* win = GTK_WIDGET(w->window);
        GdkWindow* gw = gtk_widget_get_window(win);
        json item = {{"label", w->label},
                     {"visible", bool(gtk_widget_get_visible(win))},
                     {"focused", bool(gtk_window_is_active(w->window))},
                     {"title", gtk_window_get_title(w->window) ? gtk_window_get_title(w->window) : ""},
                     {"effect", w->effect},
                     {"radius", w->radius}};
        const char* uri = webkit_web_view_get_uri(w->view);
        item["address"] = uri ? uri : "";
        // A window that is not realized has no GdkWindow: its position, size and xid are then
        // absent from the item, not zero.
        if (gw) {
            GdkRectangle f;
            gdk_window_get_frame_extents(gw, &f);
            // GDK reports logical units; the answer is in device pixels, so a width of 300 at
            // scale 2 is listed as 600.
            int s = gtk_widget_get_scale_factor(win);
            item["x"] = f.x * s;
            item["y"] = f.y * s;
            item["width"] = f.width * s;
            item["height"] = f.height * s;
            item["xid"] = GDK_IS_X11_WINDOW(gw) ? GDK_WINDOW_XID(gw) : 0;
        }
        list.push_back(item);
    }
    return list;
}

// Allocated by serve and deleted by the WebKit callback that fulfils it, so it outlives the serve
// call that started the operation.
struct Waiter {
    std::promise<json> done;
};

static void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* waiter = static_cast<Waiter*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    json answer;
    if (!value) {
        answer = {{"ok", false}, {"error", error ? error->message : "error"}};
    } else {
        // undefined has no JSON form, so a script that returns nothing answers with null.
        g_autofree char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        answer = {{"ok", true}, {"value", text ? json::parse(text, nullptr, false) : json(nullptr)}};
    }
    // The future keeps the shared state alive, so the waiter can go as soon as the value is set.
    waiter->done.set_value(answer);
    delete waiter;
}

static void on_cookie_added(GObject* source, GAsyncResult* result, gpointer data) {
    auto* waiter = static_cast<Waiter*>(data);
    g_autoptr(GError) error = nullptr;
    bool added = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    waiter->done.set_value(added ? json{{"ok", true}} : json{{"ok", false}, {"error", error ? error->message : "error"}});
    delete waiter;
}

// A text member of the request; anything else reads as "".
static std::string text_of(const json& request, const char* key) {
    auto it = request.find(key);
    return it != request.end() && it->is_string() ? it->get<std::string>() : "";
}

// Runs on the main thread; eval answers later through its waiter.
static void serve(const json& request, std::promise<json>& out) {
    if (!request.is_object()) return out.set_value({{"ok", false}, {"error", "not an object"}});
    std::string op = text_of(request, "op");
    std::string label = text_of(request, "label");
    registry::Window* w = label.empty() ? nullptr : registry::find(label);
    // windows and stats need no label, so they are answered before the check that refuses a
    // request without a known window.
    if (op == "windows") return out.set_value({{"ok", true}, {"value", window_list()}});
    if (op == "stats") return out.set_value({{"ok", true}, {"value", {{"started", commands::started()}}}});
    if (!w) return out.set_value({{"ok", false}, {"error", "no window"}});
    if (op == "eval") {
        auto* waiter = new Waiter;
        std::string body = text_of(request, "script");
        // The future is taken before the waiter is handed to WebKit, since the callback deletes
        // it. The shared pointer lets the thread's lambda hold the move-only future by copy.
        auto future = std::make_shared<std::future<json>>(waiter->done.get_future());
        // The script is run as the body of an async function: it must use return to give a value,
        // and a promise it returns is awaited first.
        webkit_web_view_call_async_javascript_function(w->view, body.c_str(), gssize(body.size()), nullptr,
                                                       nullptr, nullptr, nullptr, on_evaluated, waiter);
        // Hand the eventual answer on without blocking the main thread. A page torn down mid-call
        // (a reload the script itself started) may never answer: the request then fails, so the
        // test's next request is not stuck behind it.
        std::thread([future, &out] {
            // After a timeout a late callback still fulfils its own waiter, which nobody reads any
            // more, and deletes it; `out` is set once, by this thread.
            if (future->wait_for(std::chrono::seconds(60)) == std::future_status::ready) out.set_value(future->get());
            else out.set_value({{"ok", false}, {"error", "no answer from the page"}});
        }).detach();
        return;
    }
    if (op == "cookie") {
        // Puts a cookie straight into the window's store, past the checks a page's own
        // cookies go through, so tests can hand the host values no server could set.
        auto* waiter = new Waiter;
        auto future = std::make_shared<std::future<json>>(waiter->done.get_future());
        WebKitCookieManager* store =
            webkit_website_data_manager_get_cookie_manager(webkit_web_view_get_website_data_manager(w->view));
        std::unique_ptr<SoupCookie, decltype(&soup_cookie_free)> cookie(
            soup_cookie_new(text_of(request, "name").c_str(), text_of(request, "value").c_str(),
                            text_of(request, "domain").c_str(), "/", -1),
            soup_cookie_free);
        webkit_cookie_manager_add_cookie(store, cookie.get(), nullptr, on_cookie_added, waiter);
        // The wait needs its own thread: the callback runs on the main loop, which would never
        // reach it if serve blocked here.
        std::thread([future, &out] { out.set_value(future->get()); }).detach();
        return;
    }
    if (op == "navigate") {
        // The answer says that the load was requested, not that the page has arrived.
        // webview::load also drops an address still deferred for this window, so it cannot replace
        // this one later.
        webview::load(w->label, text_of(request, "uri"));
        return out.set_value({{"ok", true}});
    }
    if (op == "show") {
        gtk_widget_show_all(GTK_WIDGET(w->window));
        return out.set_value({{"ok", true}});
    }
    if (op == "close") {
        // This only asks for the close: the window's delete-event handler may still refuse it, so
        // ok does not mean that the window is gone.
        gtk_window_close(w->window);
        return out.set_value({{"ok", true}});
    }
    out.set_value({{"ok", false}, {"error", "unknown op"}});
}

static void client(int fd) {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, size_t(n));
        size_t nl;
        // A read may end inside a line or bring several. Given one full request and the start of
        // the next, the loop answers the first and keeps the rest in the buffer for the next read.
        while ((nl = buffer.find('\n')) != std::string::npos) {
            json request = json::parse(buffer.substr(0, nl), nullptr, false);
            buffer.erase(0, nl + 1);
            // serve and its helper threads fill this promise by reference; result.get() below
            // holds this frame until an answer is set.
            std::promise<json> answer;
            auto result = answer.get_future();
            if (request.is_discarded()) answer.set_value({{"ok", false}, {"error", "bad json"}});
            else shell::post_main([&] {
                // An exception has to become an answer here, or this connection's thread would
                // wait for one forever.
                try {
                    serve(request, answer);
                } catch (...) {
                    answer.set_value({{"ok", false}, {"error", "failed"}});
                }
            });
            // Indent -1 keeps the dump free of line breaks, so the newline added here ends exactly
            // one answer. Invalid UTF-8 is replaced, where the default would throw.
            std::string line = result.get().dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
            for (size_t off = 0; off < line.size();) {
                // write may take only part of the line; off moves on by what was taken until the
                // whole answer is out.
                ssize_t m = write(fd, line.data() + off, line.size() - off);
                if (m <= 0) {
                    close(fd);
                    return;
                }
                off += size_t(m);
            }
        }
    }
    close(fd);
}

void start() {
    const char* path = g_getenv("IRTA_INSPECT");
    if (!path || !*path) return;
    sockaddr_un addr{};
    // The path must leave room for its terminating null, hence >= and not >.
    if (std::strlen(path) >= sizeof addr.sun_path) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    // The mask makes bind create the socket as 0600 from the start (0777 without 0177), with no
    // moment of wider access before chmod. It applies to the whole process, so it is put back
    // right after bind.
    mode_t old = umask(0177);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || chmod(path, 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    std::thread([fd] {
        for (;;) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            try {
                std::thread([c] { guard::run([c] { client(c); }); }).detach();
            } catch (...) {
                // When no thread could be started, client never runs and cannot close the
                // descriptor, so it is closed here.
                close(c);
            }
        }
    }).detach();
}

}  // namespace inspect
