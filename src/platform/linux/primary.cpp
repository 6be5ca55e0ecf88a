// The X PRIMARY and CLIPBOARD selections, read on the main thread on behalf of a waiting reader.
#include "platform/contracts/primary.hpp"

#include <gtk/gtk.h>

#include <future>

#include "lib/helpers/guard.hpp"
#include "platform/contracts/shell.hpp"

namespace primary {

// GTK asks the owner for any text form it offers (UTF8_STRING, STRING, text/plain…) and
// converts it to UTF-8.
static std::optional<std::string> request(GdkAtom selection) {
    // Asking from a worker deadlocks GTK; on the main thread the answer cannot be awaited.
    if (shell::on_main_thread()) return std::nullopt;
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto result = answer->get_future();
    shell::post_main([answer, selection] {
        GtkClipboard* clipboard = gtk_clipboard_get(selection);
        auto* kept = new std::shared_ptr<std::promise<std::optional<std::string>>>(answer);
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* text, gpointer data) {
                std::unique_ptr<std::shared_ptr<std::promise<std::optional<std::string>>>> promise(
                    static_cast<std::shared_ptr<std::promise<std::optional<std::string>>>*>(data));
                guard::run([&] { (*promise)->set_value(text ? std::optional<std::string>(text) : std::nullopt); });
            },
            kept);
    });
    return result.get();
}

std::optional<std::string> read() { return request(GDK_SELECTION_PRIMARY); }
std::optional<std::string> read_clipboard() { return request(GDK_SELECTION_CLIPBOARD); }

}  // namespace primary
