// Showing an item: a file manager on a private session bus gets ShowItems; without one the
// containing folder is opened instead.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "assistant/operate.hpp"
#include "assistant/results.hpp"
#include "scratch.hpp"

// Runs a private dbus-daemon and, for part of the test, a file manager on it, and asks
// assistant::operate to show the same file twice. The first request must reach the file manager as
// a percent-encoded URI and leave the folder opener unused. The second comes after the file
// manager has gone and must run the opener on the containing folder. The order matters: the daemon
// has to listen before the file manager connects, and the file manager has to claim its name
// before the first request.
extern char** environ;

namespace {

// A dbus-daemon of our own with no activatable services.
struct Bus {
    scratch::Folder dir;
    // Stays -1 until the spawn fills it in; the destructor checks for that, because kill with -1
    // would signal every process the user may signal.
    pid_t pid = -1;
    std::string address;
    Bus() {
        std::string socket = dir / "bus";
        scratch::put(dir / "bus.conf",
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:path=" + socket + "</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        std::string conf = "--config-file=" + dir / "bus.conf";
        // With --nofork the daemon stays the direct child with this pid, so the destructor can
        // stop and reap it.
        const char* argv[] = {"/usr/bin/dbus-daemon", conf.c_str(), "--nofork", nullptr};
        posix_spawn_file_actions_t quiet;  // it complains about descriptor limits it may not raise
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn(&pid, argv[0], &quiet, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        address = "unix:path=" + socket;
        // The spawn returns before the daemon listens, so wait for its socket file; a client
        // connecting earlier would fail.
        scratch::appears(socket);
    }
    ~Bus() {
        // Waiting reaps the child and ensures that it has ended before `dir`, which holds its
        // socket, is destroyed.
        if (pid > 0) kill(pid, SIGTERM), waitpid(pid, nullptr, 0);
    }
};

// Owns org.freedesktop.FileManager1 and records the URIs it was asked to show.
struct FileManager {
    // A context of its own lets the thread below answer calls while the test thread is blocked
    // inside operate.
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;
    std::mutex lock;
    std::condition_variable ready;
    // Guarded by `lock`. The constructor waits on this flag, so a notification sent before the
    // wait begins is not lost.
    bool up = false;
    std::vector<std::string> shown;

    // Runs on the loop's thread while the test reads `shown` from another, so both sides take
    // `lock`.
    static void call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
        auto* fm = static_cast<FileManager*>(self);
        if (std::string(method) == "ShowItems") {
            GVariantIter* uris;
            const char* startup;
            // The `&s` string is borrowed from `params`, but the iterator made for `as` is owned
            // here and must be freed.
            g_variant_get(params, "(as&s)", &uris, &startup);
            const char* uri;
            std::lock_guard l(fm->lock);
            while (g_variant_iter_loop(uris, "&s", &uri)) fm->shown.push_back(uri);
            g_variant_iter_free(uris);
        }
        // Null makes an empty reply, which fits a method without output arguments and ends the
        // caller's wait.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    explicit FileManager(const std::string& address) {
        thread = std::thread([this, address] {
            GError* error = nullptr;
            // Must precede the registration: GDBus delivers an object's calls to the context that
            // was the thread's default when it was registered.
            g_main_context_push_thread_default(context);
            GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (!bus) ADD_FAILURE() << error->message;
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
                "<arg type='as' direction='in'/><arg type='s' direction='in'/></method></interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable = {call, nullptr, nullptr, {}};
            // Registered before the name is requested, so a client that finds the name's owner
            // also finds the object.
            g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (r) g_variant_unref(r);
            {
                std::lock_guard l(lock);
                up = true;
            }
            ready.notify_all();
            g_main_loop_run(loop);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
            g_dbus_node_info_unref(node);
            g_main_context_pop_thread_default(context);
        });
        std::unique_lock l(lock);
        ready.wait(l, [this] { return up; });
    }
    ~FileManager() {
        g_main_context_invoke(context, [](gpointer l) { g_main_loop_quit(static_cast<GMainLoop*>(l)); return FALSE; },
                              loop);
        // The loop and the context may be released only after the thread using them has ended.
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

}  // namespace

TEST(Reveal, AskTheFileManagerAndOpenTheFolderWhenNoneAnswers) {
    Bus bus;
    scratch::Folder d, tools;
    // Points the code under test at the private bus instead of the user's session.
    scratch::Env env("DBUS_SESSION_BUS_ADDRESS", bus.address);
    scratch::Swap open(runner::Tool::open, scratch::recorder(tools, "open", tools / "open.args"));
    std::string path = d / "план 1.txt";
    scratch::put(path, "x");
    assistant::set_results({{path, false}});
    auto show = [&] { return assistant::operate({"quick", ""}, {{"path", path}, {"op", "show"}, {"old", ""}, {"new", ""}}); };
    {
        // The inner block limits the file manager's life: leaving it closes the connection, and
        // the bus then drops the name.
        FileManager fm(bus.address);
        auto a = show();
        EXPECT_EQ(a.value, "Запрос передан системе.");
        std::lock_guard l(fm.lock);
        // Each Cyrillic letter is two UTF-8 bytes, so п becomes %D0%BF, and the space becomes %20.
        EXPECT_EQ(fm.shown, std::vector<std::string>{"file://" + d.str() + "/%D0%BF%D0%BB%D0%B0%D0%BD%201.txt"});
    }
    // Gives an opener started by mistake time to leave its record before the absence is checked.
    usleep(100000);
    EXPECT_FALSE(scratch::exists(tools / "open.args"));

    // the name has no owner now
    EXPECT_EQ(show().value, "Запрос передан системе.");
    ASSERT_TRUE(scratch::appears(tools / "open.args"));
    // The opener receives the containing folder alone, not the file.
    EXPECT_EQ(scratch::recorded(tools / "open.args"), std::vector<std::string>{d.str()});
}
