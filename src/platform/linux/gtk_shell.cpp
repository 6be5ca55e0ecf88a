// The GTK shell: the application, the window registry, and window operations from any thread.
#include "platform/contracts/shell.hpp"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <array>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "lib/helpers/guard.hpp"
#include "platform/linux/process.hpp"
#include "platform/linux/test_channel.hpp"
#include "platform/linux/registry.hpp"
#include "platform/linux/webview.hpp"

namespace shell {

static std::thread::id main_id;
static Handlers handlers;
static GtkApplication* application = nullptr;
static int exit_status = 0;

bool on_main_thread() { return std::this_thread::get_id() == main_id; }

// Work handed to the main loop as a one-shot source.
static gboolean run_once(gpointer p) {
    guard::run(*static_cast<std::function<void()>*>(p));
    return G_SOURCE_REMOVE;
}
static void drop_work(gpointer p) { delete static_cast<std::function<void()>*>(p); }

void post_main(std::function<void()> work) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                               drop_work);
}

void after(unsigned milliseconds, std::function<void()> work) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, run_once, new std::function<void()>(std::move(work)), drop_work);
}

// Sends a command to the main thread without waiting.
template <class F>
static void command(F&& f) {
    if (on_main_thread()) f();
    else post_main(std::forward<F>(f));
}

static double scale_of(GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); }

static Screen screen_from(GdkMonitor* m) {
    Screen s;
    GdkRectangle g, a;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &a);
    s.scale = gdk_monitor_get_scale_factor(m);
    auto px = [&](const GdkRectangle& r) {
        return Rect{int(r.x * s.scale), int(r.y * s.scale), int(r.width * s.scale), int(r.height * s.scale)};
    };
    s.frame = px(g);
    s.work = px(a);
    return s;
}

bool exists(std::string_view label) {
    return on_main([l = std::string(label)] { return registry::find(l) != nullptr; });
}

bool visible(std::string_view label) {
    return on_main([l = std::string(label)] {
        auto* w = registry::find(l);
        return w && gtk_widget_get_visible(GTK_WIDGET(w->window));
    });
}

bool focused(std::string_view label) {
    return on_main([l = std::string(label)] {
        auto* w = registry::find(l);
        return w && gtk_window_is_active(w->window);
    });
}

std::optional<Rect> outer(std::string_view label) {
    return on_main([l = std::string(label)]() -> std::optional<Rect> {
        auto* w = registry::find(l);
        if (!w) return std::nullopt;
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
        double s = scale_of(w->window);
        Rect r;
        if (gw && gtk_widget_get_visible(GTK_WIDGET(w->window))) {
            GdkRectangle f;
            gdk_window_get_frame_extents(gw, &f);
            r = {int(f.x * s), int(f.y * s), int(f.width * s), int(f.height * s)};
        } else {
            int x, y, width, height;
            gtk_window_get_position(w->window, &x, &y);
            gtk_window_get_size(w->window, &width, &height);
            r = {int(x * s), int(y * s), int(width * s), int(height * s)};
        }
        return r;
    });
}

std::optional<Screen> screen_of(std::string_view label) {
    return on_main([l = std::string(label)]() -> std::optional<Screen> {
        auto* w = registry::find(l);
        GdkDisplay* d = gdk_display_get_default();
        if (!w || !d) return std::nullopt;
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
        GdkMonitor* m = gw ? gdk_display_get_monitor_at_window(d, gw) : nullptr;
        if (!m) m = gdk_display_get_primary_monitor(d);
        if (!m) m = gdk_display_get_monitor(d, 0);
        if (!m) return std::nullopt;
        return screen_from(m);
    });
}

std::optional<Screen> primary_screen() {
    return on_main([]() -> std::optional<Screen> {
        GdkDisplay* d = gdk_display_get_default();
        if (!d) return std::nullopt;
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        if (!m) m = gdk_display_get_monitor(d, 0);
        if (!m) return std::nullopt;
        return screen_from(m);
    });
}

std::optional<std::string> address(std::string_view label) {
    return on_main([l = std::string(label)]() -> std::optional<std::string> {
        auto* w = registry::find(l);
        if (!w) return std::nullopt;
        const char* uri = webkit_web_view_get_uri(w->view);
        return std::string(uri ? uri : "");
    });
}

bool create(std::string_view label) {
    return on_main([l = std::string(label)] { return webview::create_window(l); });
}

void destroy(std::string_view label) {
    command([l = std::string(label)] {
        if (auto* w = registry::find(l)) gtk_widget_destroy(GTK_WIDGET(w->window));
    });
}

void show(std::string_view label) {
    command([l = std::string(label)] {
        if (auto* w = registry::find(l)) gtk_widget_show_all(GTK_WIDGET(w->window));
    });
}

void hide(std::string_view label) {
    command([l = std::string(label)] {
        if (auto* w = registry::find(l)) gtk_widget_hide(GTK_WIDGET(w->window));
    });
}

void focus(std::string_view label) {
    command([l = std::string(label)] {
        if (auto* w = registry::find(l)) {
            gtk_window_present(w->window);
            gtk_widget_grab_focus(GTK_WIDGET(w->view));
        }
    });
}

void bring_to_front(std::string_view label) {
    command([l = std::string(label)] {
        auto* w = registry::find(l);
        if (!w) return;
        gtk_widget_show_all(GTK_WIDGET(w->window));
        if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window))) gdk_window_raise(gw);
    });
}

// The window manager's reply to an earlier size may come after a newer request, and GTK then
// keeps that earlier size; on a loaded machine the reply can take seconds. The newest request is
// checked again a few times over the next seconds and asked once more while it does not hold.
static void check_size(const std::string& label, double width, double height, unsigned check, int round) {
    static constexpr std::array<unsigned, 3> delays = {250, 750, 2000};
    if (round >= int(delays.size())) return;
    after(delays[round], [label, width, height, check, round] {
        auto* w = registry::find(label);
        if (!w || w->size_checks != check) return;
        // GTK and GDK may both believe the request holds: the X server's answer is what shows.
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
        if (gw && GDK_IS_X11_WINDOW(gw)) {
            Window root;
            int x, y;
            unsigned now_w = 0, now_h = 0, border, depth;
            const int s = gdk_window_get_scale_factor(gw);
            if (XGetGeometry(GDK_WINDOW_XDISPLAY(gw), GDK_WINDOW_XID(gw), &root, &x, &y, &now_w, &now_h, &border, &depth) &&
                (int(now_w) != int(width) * s || int(now_h) != int(height) * s)) {
                gtk_window_resize(w->window, int(width), int(height));
                gdk_window_resize(gw, int(width), int(height));
            }
        }
        check_size(label, width, height, check, round + 1);
    });
}

void set_size(std::string_view label, double width, double height) {
    command([l = std::string(label), width, height] {
        auto* w = registry::find(l);
        if (!w) return;
        // A window the user may not resize takes its size from its view's request.
        if (!gtk_window_get_resizable(w->window)) gtk_widget_set_size_request(GTK_WIDGET(w->view), int(width), int(height));
        gtk_window_resize(w->window, int(width), int(height));
        check_size(l, width, height, ++w->size_checks, 0);
    });
}

// Moves a window, logical points. GTK applies a move of a hidden window at its next showing only
// when it differs from the last position GTK itself asked for, and moves made while the window
// was shown (the centre, the user's drag) do not count there: a hidden window going back to the
// corner it started in would reappear where it was hidden. The X window is moved as well.
static void place(registry::Window* w, int x, int y) {
    gtk_window_move(w->window, x, y);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
    if (gw && !gtk_widget_get_mapped(GTK_WIDGET(w->window))) gdk_window_move(gw, x, y);
}

void set_position(std::string_view label, int x, int y) {
    command([l = std::string(label), x, y] {
        auto* w = registry::find(l);
        if (!w) return;
        double s = scale_of(w->window);
        place(w, int(x / s), int(y / s));
    });
}

void center(std::string_view label) {
    command([l = std::string(label)] {
        auto* w = registry::find(l);
        if (!w) return;
        GdkDisplay* d = gdk_display_get_default();
        GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
        if (!m && d) m = gdk_display_get_monitor(d, 0);
        if (!m) return;
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        int width, height;
        gtk_window_get_size(w->window, &width, &height);
        place(w, g.x + (g.width - width) / 2, g.y + (g.height - height) / 2);
    });
}

void set_keep_above(std::string_view label, bool above) {
    command([l = std::string(label), above] {
        if (auto* w = registry::find(l)) gtk_window_set_keep_above(w->window, above);
    });
}

void set_sticky(std::string_view label, bool sticky) {
    command([l = std::string(label), sticky] {
        auto* w = registry::find(l);
        if (!w) return;
        if (sticky) gtk_window_stick(w->window);
        else gtk_window_unstick(w->window);
    });
}

// The window manager takes the button release of the move it runs, so the page would still
// count the button as held and read the next press as a mere move. It gets the release now.
static void release_press(registry::Window* w, GdkDevice* pointer, int root_x, int root_y) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(w->view));
    if (!target) return;
    g_autoptr(GdkEvent) release = gdk_event_new(GDK_BUTTON_RELEASE);
    GdkEventButton* b = &release->button;
    b->window = GDK_WINDOW(g_object_ref(target));
    b->send_event = TRUE;
    b->time = gtk_get_current_event_time();
    int ox = 0, oy = 0;
    gdk_window_get_origin(target, &ox, &oy);
    b->x = root_x - ox;
    b->y = root_y - oy;
    b->x_root = root_x;
    b->y_root = root_y;
    b->state = GDK_BUTTON1_MASK;
    b->button = 1;
    gdk_event_set_device(release, pointer);
    gtk_widget_event(GTK_WIDGET(w->view), release);
}

void start_drag(std::string_view label) {
    command([l = std::string(label)] {
        auto* w = registry::find(l);
        if (!w) return;
        GdkDisplay* d = gdk_display_get_default();
        GdkSeat* seat = d ? gdk_display_get_default_seat(d) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return;
        int x, y;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // Only a press still held can become a drag; the window manager checks it against the press time.
        GdkModifierType held = GdkModifierType(0);
        if (GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window)))
            gdk_device_get_state(pointer, gw, nullptr, &held);
        if (!(held & GDK_BUTTON1_MASK)) return;
        gtk_window_begin_move_drag(w->window, 1, x, y, w->press_time ? w->press_time : GDK_CURRENT_TIME);
        release_press(w, pointer, x, y);
    });
}

void unminimize(std::string_view label) {
    command([l = std::string(label)] {
        if (auto* w = registry::find(l)) gtk_window_deiconify(w->window);
    });
}

// Asks the X server rather than GTK: during a shortcut's key grab GTK reports every window as
// inactive, while the input focus itself has not moved.
bool keyboard_focused(std::string_view label) {
    return on_main([l = std::string(label)] {
        auto* w = registry::find(l);
        GdkWindow* gw = w ? gtk_widget_get_window(GTK_WIDGET(w->window)) : nullptr;
        if (!gw || !GDK_IS_X11_WINDOW(gw) || !gtk_widget_get_visible(GTK_WIDGET(w->window))) return false;
        GdkDisplay* display = gdk_window_get_display(gw);
        Display* x = GDK_WINDOW_XDISPLAY(gw);
        const ::Window target = GDK_WINDOW_XID(gw);
        ::Window focus = None;
        int revert = 0;
        bool found = false;
        gdk_x11_display_error_trap_push(display);
        XGetInputFocus(x, &focus, &revert);
        // The focus may sit on a child of the toplevel (GDK's focus window): walk up.
        while (focus != None && focus != PointerRoot) {
            if (focus == target) {
                found = true;
                break;
            }
            ::Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, focus, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (focus == root) break;
            focus = parent;
        }
        gdk_x11_display_error_trap_pop_ignored(display);
        return found;
    });
}

// A move subscription. Window managers move their frame during a drag and tell the client only
// at the end, so the frame's own configure events are followed too.
struct MoveWatch {
    std::function<void(int, int)> moved;
    ::Window xid = 0;
    ::Window frame = 0;  // the window manager's frame around the window, if any
    bool known = false;
    int x = 0, y = 0;

    void report(int nx, int ny) {
        // Configure events also report resizes and restacking: only a new position is a move.
        if (known && nx == x && ny == y) return;
        known = true;
        x = nx;
        y = ny;
        moved(nx, ny);
    }
};
static std::vector<MoveWatch*> move_watches;

static void follow_frame(MoveWatch* watch, Display* x, bool report = false) {
    GdkDisplay* display = gdk_x11_lookup_xdisplay(x);
    gdk_x11_display_error_trap_push(display);
    ::Window top = watch->xid;
    for (;;) {
        ::Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, top, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == None || parent == root) break;
        top = parent;
    }
    ::Window frame = top == watch->xid ? 0 : top;
    if (frame && frame != watch->frame) XSelectInput(x, frame, StructureNotifyMask);
    watch->frame = frame;
    // The window manager may have placed a new frame before it was followed, and it tells the
    // client nothing of a placement made before the map: read where the frame stands now.
    ::Window root = None;
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0, border = 0, depth = 0;
    const bool placed = report && frame && XGetGeometry(x, frame, &root, &fx, &fy, &fw, &fh, &border, &depth);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (placed) watch->report(fx, fy);
}

static void follow(XEvent* e) {
    for (MoveWatch* watch : move_watches) {
        if (e->type == ReparentNotify && e->xreparent.window == watch->xid) follow_frame(watch, e->xreparent.display, true);
        else if (e->type == ConfigureNotify && watch->frame && e->xconfigure.window == watch->frame)
            watch->report(e->xconfigure.x, e->xconfigure.y);  // the frame is a child of the root
    }
}

static GdkFilterReturn on_x_event(GdkXEvent* raw, GdkEvent*, gpointer) {
    auto* e = static_cast<XEvent*>(raw);
    if (e->type == ReparentNotify || e->type == ConfigureNotify) guard::run([e] { follow(e); });
    return GDK_FILTER_CONTINUE;
}

static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
    GdkWindow* gw = gtk_widget_get_window(widget);
    if (!gw) return FALSE;
    GdkRectangle f;
    gdk_window_get_frame_extents(gw, &f);
    int s = gtk_widget_get_scale_factor(widget);
    guard::run([&] { static_cast<MoveWatch*>(data)->report(f.x * s, f.y * s); });
    return FALSE;
}

void on_moved(std::string_view label, std::function<void(int x, int y)> moved) {
    command([l = std::string(label), moved = std::move(moved)] {
        auto* w = registry::find(l);
        if (!w) return;
        gtk_widget_realize(GTK_WIDGET(w->window));
        GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->window));
        if (!gw || !GDK_IS_X11_WINDOW(gw)) return;
        auto* watch = new MoveWatch{moved, GDK_WINDOW_XID(gw)};
        if (move_watches.empty()) gdk_window_add_filter(nullptr, on_x_event, nullptr);
        move_watches.push_back(watch);
        follow_frame(watch, GDK_WINDOW_XDISPLAY(gw));
        g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), watch);
        // Shown again, the window is reported where it lands, even at the spot it left.
        g_signal_connect(w->window, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer p) { static_cast<MoveWatch*>(p)->known = false; }), watch);
        g_object_weak_ref(G_OBJECT(w->window), [](gpointer p, GObject*) {
            auto* watch = static_cast<MoveWatch*>(p);
            std::erase(move_watches, watch);
            delete watch;
        }, watch);
    });
}

void set_effect(std::string_view label, std::string_view material, double radius) {
    command([l = std::string(label), m = std::string(material), radius] {
        if (auto* w = registry::find(l)) {
            w->effect = m;
            w->radius = radius;
        }
    });
}

std::optional<std::string> eval(std::string_view label, std::string script) {
    return on_main([l = std::string(label), s = std::move(script)]() mutable { return webview::evaluate(l, std::move(s)); });
}

void keep_script(std::string_view label, std::string script) {
    command([l = std::string(label), s = std::move(script)] { webview::keep(l, s); });
}

void emit(std::string_view label, std::string_view event, std::string payload_json) {
    command([l = std::string(label), e = std::string(event), p = std::move(payload_json)] {
        webview::deliver(l, e, p);
    });
}

bool hand_script(std::string_view label, std::string script) { return !eval(label, std::move(script)); }

namespace {

struct CookieList {
    void operator()(GList* list) const { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free)); }
};

// Shared by the waiting thread and the cookie store's callback, whichever ends last.
using CookieAnswer = std::promise<std::optional<std::vector<Cookie>>>;

void on_cookies(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<CookieAnswer>> answer(static_cast<std::shared_ptr<CookieAnswer>*>(data));
    g_autoptr(GError) error = nullptr;
    std::unique_ptr<GList, CookieList> list(
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error));
    if (error) return (*answer)->set_value(std::nullopt);
    std::vector<Cookie> out;
    for (GList* i = list.get(); i; i = i->next) {
        auto* c = static_cast<SoupCookie*>(i->data);
        const char* name = soup_cookie_get_name(c);
        const char* value = soup_cookie_get_value(c);
        out.push_back({name ? name : "", value ? value : ""});
    }
    (*answer)->set_value(std::move(out));
}

}  // namespace

std::optional<std::vector<Cookie>> cookies(std::string_view label, std::string_view uri) {
    if (on_main_thread()) return std::nullopt;  // the answer comes from this very loop
    auto answer = std::make_shared<CookieAnswer>();
    auto result = answer->get_future();
    post_main([answer, l = std::string(label), u = std::string(uri)] {
        auto* w = registry::find(l);
        WebKitWebsiteDataManager* data = w ? webkit_web_view_get_website_data_manager(w->view) : nullptr;
        WebKitCookieManager* store = data ? webkit_website_data_manager_get_cookie_manager(data) : nullptr;
        if (!store) return answer->set_value(std::nullopt);
        webkit_cookie_manager_get_cookies(store, u.c_str(), nullptr, on_cookies,
                                          new std::shared_ptr<CookieAnswer>(answer));
    });
    // The store lives in WebKit's network process; a crashed one must not hold a command forever.
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
    return result.get();
}

void exit_app(int status) {
    exit_status = status;
    command([] {
        if (application) g_application_quit(G_APPLICATION(application));
    });
}

static bool setup_failed = false;

static void on_startup(GApplication* app, gpointer) {
    g_application_hold(app);
    webview::start();
    inspect::start();
    if (!guard::run([] { return webview::create_window("mascot") && handlers.setup(); }, false)) {
        setup_failed = true;
        g_application_quit(app);
    }
}

// The first activation or open event is this process's own start; later ones come from a
// second start that handed over to it.
static bool started_itself = false;

static void on_activate(GApplication*, gpointer) {
    if (!std::exchange(started_itself, true)) return;
    if (handlers.activate) guard::run(handlers.activate);
}

static void on_open(GApplication*, GFile** files, gint n, const gchar*, gpointer) {
    guard::run([&] {
        started_itself = true;
        std::vector<std::string> uris;
        for (gint i = 0; i < n; ++i) {
            g_autofree gchar* uri = g_file_get_uri(files[i]);
            uris.emplace_back(uri ? uri : "");
        }
        if (handlers.open) handlers.open(uris);
    });
}

bool run(int argc, char** argv, Handlers h, std::string& error, int& status) {
    process::prepare();
    main_id = std::this_thread::get_id();
    handlers = std::move(h);
    registry::set_handlers(&handlers);
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        error = "нет доступа к дисплею X11";
        return false;
    }
    const char* id = g_getenv("IRTA_APP_ID");
    application = gtk_application_new(id && *id ? id : "ai.irta.Companion", G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), nullptr);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
    g_signal_connect(application, "open", G_CALLBACK(on_open), nullptr);
    int rc = g_application_run(G_APPLICATION(application), argc, argv);
    if (setup_failed) {
        error = "окна не созданы";
        return false;
    }
    status = rc != 0 ? rc : exit_status;
    return true;
}

}  // namespace shell
