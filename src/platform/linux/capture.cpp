// The picture of the primary monitor: read from the root window on the main thread, then
// scaled and written as JPEG on the calling worker.
#include "platform/contracts/grab.hpp"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <unistd.h>

#include "platform/contracts/shell.hpp"

namespace grab {

static GdkPixbuf* take_primary() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some setups mark no monitor as primary; the first one is used then.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkWindow* root = gdk_get_default_root_window();
    if (!monitor || !root) return nullptr;
    GdkRectangle g;
    gdk_monitor_get_geometry(monitor, &g);
    // Monitor geometry is in root window coordinates, so it selects that monitor's part of the
    // desktop. The caller owns the returned pixbuf.
    return gdk_pixbuf_get_from_window(root, g.x, g.y, g.width, g.height);
}

static bool write_new(const std::string& path, const gchar* data, gsize size) {
    // O_EXCL makes an existing path, even a symbolic link, a failure, so nothing is overwritten.
    // Mode 0600 keeps the picture readable by its owner only.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    gsize done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        // An interrupted write is retried, and a partial one continues from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += gsize(n);
    }
    // close runs first so the descriptor is released even after a short write; an incomplete file
    // is then removed.
    bool ok = close(fd) == 0 && done == size;
    if (!ok) unlink(path.c_str());
    return ok;
}

bool primary_jpeg(const std::string& path) {
    g_autoptr(GdkPixbuf) picture = shell::on_main(take_primary);
    if (!picture) return false;
    int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    int longer = std::max(w, h);
    if (longer > longest_side) {
        double f = double(longest_side) / longer;
        // Both sides share one factor: with a limit of 1600, 3200x1800 gives 0.5 and 1600x900. The
        // minimum of 1 keeps a very thin picture from rounding to zero.
        GdkPixbuf* smaller = gdk_pixbuf_scale_simple(picture, std::max(1, int(std::lround(w * f))),
                                                     std::max(1, int(std::lround(h * f))), GDK_INTERP_BILINEAR);
        // Stealing clears picture before the reassignment, so the full-size image is released
        // exactly once.
        g_object_unref(g_steal_pointer(&picture));
        picture = smaller;
        if (!picture) return false;
    }
    g_autofree gchar* data = nullptr;
    gsize size = 0;
    gboolean saved = gdk_pixbuf_save_to_buffer(picture, &data, &size, "jpeg", nullptr, "quality", "85", nullptr);
    return saved && write_new(path, data, size);
}

}  // namespace grab
