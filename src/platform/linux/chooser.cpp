// The folder chooser: a GTK folder chooser dialog on the main thread, answered to a waiting worker.
#include "platform/contracts/chooser.hpp"

#include <gtk/gtk.h>

#include <future>
#include <map>
#include <memory>

#include "lib/helpers/config.hpp"
#include "lib/helpers/guard.hpp"
#include "platform/contracts/shell.hpp"

namespace chooser {

namespace {

struct Pending {
    std::promise<Choice> done;
    bool answered = false;

    void answer(Choice c) {
        if (answered) return;
        answered = true;
        done.set_value(std::move(c));
    }
};

void read_choice(GtkDialog* dialog, gint response, Choice& c) {
    // Only the accept button counts as a choice; Escape and closing the window cancel.
    if (response == GTK_RESPONSE_ACCEPT) {
        c.outcome = Outcome::chosen;
        g_autofree gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (path) c.path = path;
    } else {
        c.outcome = Outcome::cancelled;
    }
}

// The dialogs on screen and the worker waiting for each. Main thread.
std::map<GtkWidget*, std::shared_ptr<Pending>> open_dialogs;

void on_response(GtkDialog* dialog, gint response, gpointer) {
    auto it = open_dialogs.find(GTK_WIDGET(dialog));
    if (it == open_dialogs.end()) return;
    Choice c{Outcome::failed, {}};
    // A choice that cannot be read is a failed one; the dialog goes either way.
    guard::run([&] { read_choice(dialog, response, c); });
    it->second->answer(std::move(c));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget* dialog, gpointer) {
    auto it = open_dialogs.find(dialog);
    if (it == open_dialogs.end()) return;
    it->second->answer({Outcome::cancelled, {}});
    open_dialogs.erase(it);
}

void show(const std::string& prompt, const std::shared_ptr<Pending>& pending) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(prompt.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                    "Отмена", GTK_RESPONSE_CANCEL, "Выбрать", GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    if (!dialog) return pending->answer({Outcome::failed, {}});
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), FALSE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), config::home().c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    // The panels float above other windows; the chooser must not open behind them.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    open_dialogs[dialog] = pending;
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

Choice folder(const std::string& prompt) {
    auto pending = std::make_shared<Pending>();
    auto result = pending->done.get_future();
    if (shell::on_main_thread()) {
        // The main thread cannot wait for itself; nothing calls the chooser from there.
        pending->answer({Outcome::failed, {}});
        return result.get();
    }
    shell::post_main([prompt, pending] { show(prompt, pending); });
    try {
        return result.get();
    } catch (const std::future_error&) {
        // The posted call never ran (the loop ended) or failed before its dialog existed.
        return {Outcome::failed, {}};
    }
}

}  // namespace chooser
