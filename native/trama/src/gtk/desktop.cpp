// What the plugins need of the desktop, with GTK: save, open and message dialogs that run while
// the loop goes on serving, handing addresses to the desktop's default handler, and running work
// on the main thread.
#include "desktop.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "gobject.hpp"
#include "window.hpp"

namespace trama::gtk {
namespace {

// dynamic_cast turns a null window, or one that is not a GtkWindowHandle, into no parent, so the
// dialog opens unparented.
GtkWindow* parent_of(Window* window) {
  auto* handle = dynamic_cast<GtkWindowHandle*>(window);
  return handle ? GTK_WINDOW(handle->widget()) : nullptr;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    GtkFileFilter* choice = gtk_file_filter_new();
    gtk_file_filter_set_name(choice, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // "*" stands for every file; other extensions match without regard to case.
      if (extension == "*") {
        gtk_file_filter_add_pattern(choice, "*");
        continue;
      }
      std::string pattern = "*.";
      // Letters become a class of both cases, and glob metacharacters are bracketed so they match
      // literally. "Jpg" gives "*.[jJ][pP][gG]" and "a?" gives "*.[aA][?]". Case folding is
      // ASCII-only, so other bytes are copied as they are.
      for (char c : extension) {
        const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        if (lower == upper) {
          if (c == '*' || c == '?' || c == '[' || c == ']') pattern += std::string("[") + c + "]";
          else pattern += c;
        } else {
          pattern += std::string("[") + lower + upper + "]";
        }
      }
      gtk_file_filter_add_pattern(choice, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, choice);  // takes the floating reference
  }
}

// The paths of a list that gtk_file_chooser_get_filenames made.
void free_paths(GSList* paths) { g_slist_free_full(paths, g_free); }
using PathList = GPtr<GSList, free_paths>;

// Runs a native file chooser without blocking the loop; `done` gets the chosen paths, or nothing.
// The chooser's reference is taken over and dropped once its response has been handled.
template <class Done>
void run_chooser(GtkFileChooserNative* dialog, Done done) {
  // A signal's user data is a bare pointer, so the callback goes on the heap; the response handler
  // takes it back into a unique_ptr that deletes it.
  struct Pending {
    Done done;
  };
  auto* pending = new Pending{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer data) {
                     std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                     std::optional<std::vector<std::string>> paths;
                     // Cancel or closing the dialog gives nullopt, while accepting gives a list
                     // that may be empty.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       paths.emplace();
                       PathList files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d)));
                       for (GSList* f = files.get(); f; f = f->next)
                         paths->emplace_back(static_cast<const char*>(f->data));
                     }
                     // The dialog's last reference goes once the response is handled.
                     unref_on_idle(adopt(d), G_PRIORITY_DEFAULT_IDLE);
                     pending->done(std::move(paths));
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Returns at once; the result arrives later through the response signal.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class GtkDesktop final : public Desktop {
 public:
  void save_dialog(SaveDialogOptions options,
                   std::function<void(std::optional<std::string>)> done) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title ? options.title->c_str() : "Save File", parent_of(options.parent),
        GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before an existing file is replaced.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, options.can_create_directories);
    add_filters(chooser, options.filters);
    if (options.folder) gtk_file_chooser_set_current_folder(chooser, options.folder->c_str());
    if (options.file_name) gtk_file_chooser_set_current_name(chooser, options.file_name->c_str());
    run_chooser(dialog, [done = std::move(done)](std::optional<std::vector<std::string>> paths) {
      // Only the first path is used. An accept that carries no path is reported like a cancel.
      if (paths && !paths->empty()) done(std::move(paths->front()));
      else done(std::nullopt);
    });
  }

  void open_dialog(OpenDialogOptions options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title ? options.title->c_str() : "Open File", parent_of(options.parent),
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    add_filters(chooser, options.filters);
    if (options.folder) gtk_file_chooser_set_current_folder(chooser, options.folder->c_str());
    run_chooser(dialog, std::move(done));
  }

  void message_dialog(MessageDialogOptions options, std::function<void(bool)> done) override {
    // Kinds other than error and warning show as information. Buttons other than ok_cancel and
    // yes_no give a single OK.
    const GtkMessageType type = options.kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                                : options.kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                                                       : GTK_MESSAGE_INFO;
    const GtkButtonsType buttons = options.buttons == MessageDialogOptions::Buttons::ok_cancel ? GTK_BUTTONS_OK_CANCEL
                                   : options.buttons == MessageDialogOptions::Buttons::yes_no  ? GTK_BUTTONS_YES_NO
                                                                                : GTK_BUTTONS_OK;
    GtkWindow* parent = parent_of(options.parent);
    // The dialog is modal and dies with its parent only when there is one. The "%s" format keeps
    // the message text from being read as a format string.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(parent ? GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT : 0),
        type, buttons, "%s", options.message.c_str());
    if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
    auto* pending = new std::function<void(bool)>(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                       std::unique_ptr<std::function<void(bool)>> done(
                           static_cast<std::function<void(bool)>*>(data));
                       // The dialog is destroyed before the callback runs. The callback gets true
                       // only for OK or Yes; Cancel, No or closing the window give false.
                       gtk_widget_destroy(GTK_WIDGET(d));
                       (*done)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                     }),
                     pending);
    gtk_widget_show_all(dialog);
  }

  Result<void> open_uri(const std::string& uri) override {
    GErrorPtr error;
    // GIO launches the default application for the address's scheme. Its error text is used when
    // present, otherwise a fixed message.
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, out(error)))
      return fail(error ? error->message : "the address could not be opened");
    return {};
  }

  void post(std::function<void()> fn) override {
    auto* task = new std::function<void()>(std::move(fn));
    // The function runs once from an idle source at default priority on the default main context.
    // This is how work reaches the main thread.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          // Removing the source after one run triggers the destroy notify, which frees the heap
          // copy; it also frees it if the source is removed before running.
          return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }
};

}  // namespace

// Each call creates a separate GtkDesktop, which holds no state.
std::unique_ptr<Desktop> make_desktop() { return std::make_unique<GtkDesktop>(); }

}  // namespace trama::gtk
