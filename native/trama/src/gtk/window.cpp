#include "window.hpp"

#include "automation.hpp"
#include "bridge.hpp"
#include "gobject.hpp"
#include "trama/app.hpp"
#include "web_process.hpp"

namespace trama::gtk {
namespace {

void set_icon(GtkWindow* window, const Icon& icon) {
  GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_icon(window, pixbuf.get());
}

void apply_options(GtkWindow* w, const WindowConfig& config) {
  gtk_window_set_title(w, config.title.c_str());
  gtk_window_set_default_size(w, static_cast<int>(config.width), static_cast<int>(config.height));
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(config.min_width.value_or(0));
    geometry.min_height = static_cast<int>(config.min_height.value_or(0));
    gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(w, config.resizable);
  gtk_window_set_decorated(w, config.decorations);
  gtk_window_set_deletable(w, config.closable);
  gtk_window_set_keep_above(w, config.always_on_top);
  gtk_window_set_keep_below(w, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(w, config.skip_taskbar);
  // Whether the window takes the keyboard focus when it is first shown.
  gtk_window_set_focus_on_map(w, config.focus);
  if (config.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  if (config.x && config.y)
    gtk_window_move(w, static_cast<int>(*config.x), static_cast<int>(*config.y));
}

// The action a drop is taken with: a copy, or a link when the source offers no copy; never a
// move, after which the source would delete what it gave. 0 refuses the drop.
GdkDragAction taken_action(GdkDragContext* context) {
  const GdkDragAction offered = gdk_drag_context_get_actions(context);
  if (offered & GDK_ACTION_COPY) return GDK_ACTION_COPY;
  if (offered & GDK_ACTION_LINK) return GDK_ACTION_LINK;
  return GdkDragAction(0);
}

// With drag and drop enabled, the window takes what is dropped on it, before the webview sees
// it: the webview's own default for a drop that the page does not take is to load what was
// dropped, which would throw the page and its state away. Nothing is handed on to the page.
void take_drops(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer) -> gboolean {
                     gdk_drag_status(context, taken_action(context), time);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view, "drag-drop",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, guint time,
                                  gpointer) -> gboolean {
                     gtk_drag_finish(context, taken_action(context) != 0, FALSE, time);
                     return TRUE;
                   }),
                   nullptr);
}

}  // namespace

void GtkWindowHandle::show() { gtk_widget_show_all(window_); }

void GtkWindowHandle::close() {
  // The queued close holds a reference of its own until it has run.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer w) -> gboolean {
        gtk_window_close(GTK_WINDOW(w));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window_), g_object_unref);
}

Result<std::unique_ptr<GtkWindowHandle>> create_gtk_window(
    App& app, const WindowConfig& config, const std::string& url, WebKitWebContext* context,
    std::function<void(const std::string& label)> destroyed) {
  auto content = adopt(webkit_user_content_manager_new());
  add_page_scripts(app, content.get());
  GtkWidget* view_widget = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content.get(),
      "is-controlled-by-automation", automation_requested() ? TRUE : FALSE, nullptr));
  if (!view_widget) return fail("the webview could not be created");
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window);
  apply_options(w, config);
  if (const auto& icon = app.context().window_icon) set_icon(w, *icon);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  close_window_when_session_ends(view, window);
  if (config.drag_drop_enabled) take_drops(view);
  reload_when_web_process_ends(view, config.label);

  auto handle = std::make_unique<GtkWindowHandle>(config.label, window, view);
  attach_bridge(app, view, handle.get(), config.label);
  using Destroyed = std::function<void(const std::string&)>;
  struct Watch {
    std::string label;
    Destroyed destroyed;
  };
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        watch->destroyed(watch->label);
      }),
      new Watch{config.label, std::move(destroyed)},
      [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});

  webkit_web_view_load_uri(view, url.c_str());
  if (config.maximized) gtk_window_maximize(w);
  if (config.fullscreen) gtk_window_fullscreen(w);
  if (config.visible) gtk_widget_show_all(window);
  return handle;
}

}  // namespace trama::gtk
