// Owners for GLib and GObject references that are kept beyond one scope (g_autoptr covers
// the rest): an early return or an exception cannot leak or release twice.
#pragma once
#include <glib-object.h>

#include <memory>

namespace owned {

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct Free {
    void operator()(gpointer p) const { g_free(p); }
};

template <class T>
using Object = std::unique_ptr<T, Unref>;
using Text = std::unique_ptr<char, Free>;

}  // namespace owned
