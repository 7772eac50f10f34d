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
using GMainLoopPtr = GPtr<GMainLoop, g_main_loop_unref>;
// Text that GLib allocated.
using GCharPtr = GPtr<gchar, g_free>;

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
