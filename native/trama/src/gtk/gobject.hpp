#pragma once
// Owners of GLib references, so that no unref is paired by hand.
#include <glib-object.h>

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "trama/error.hpp"

namespace trama::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference that the caller owns (what a *_new function returns).
template <class T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

// Takes a new reference of its own.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Drops the reference on a later turn of the default main loop, not on the caller's stack: for an
// object whose last reference must not go inside the signal or callback that is handling it.
// Callable from any thread.
template <class T>
void unref_on_idle(GObjectPtr<T> object, int priority = G_PRIORITY_DEFAULT) {
  if (!object) return;
  g_idle_add_full(
      priority,
      [](gpointer held) -> gboolean {
        g_object_unref(held);
        return G_SOURCE_REMOVE;
      },
      object.release(), nullptr);
}

// Holds what `free` releases: `GPtr<GBytes, g_bytes_unref>`.
template <auto free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    free(p);
  }
};
template <class T, auto free>
using GPtr = std::unique_ptr<T, FreeWith<free>>;

using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GMainLoopPtr = GPtr<GMainLoop, g_main_loop_unref>;
// Text that GLib allocated.
using GCharPtr = GPtr<gchar, g_free>;

// Hands a GError** to a GLib call and gives what it reports to `owner` once the call's full
// expression has ended: `int fd = g_unix_fd_list_get(list, 0, out(error));`.
class GErrorOut {
 public:
  explicit GErrorOut(GErrorPtr& owner) : owner_(owner) {}
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  ~GErrorOut() {
    if (raw_) owner_.reset(raw_);
  }
  operator GError**() { return &raw_; }

 private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};
inline GErrorOut out(GErrorPtr& owner) { return GErrorOut(owner); }

// trama's error for a GLib error: `what`, ": " and GLib's message (just the message when `what`
// is empty; "unknown error" for a null error).
inline Error error_from(const GError* error, std::string_view what = {},
                        std::source_location at = std::source_location::current()) {
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += error && error->message ? error->message : "unknown error";
  return Error(std::move(text), at);
}

}  // namespace trama::gtk
