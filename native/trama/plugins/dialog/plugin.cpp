// The dialog plugin: native save, open and message dialogs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "bridge/command_args.hpp"
#include "trama/app.hpp"
#include "trama/plugins.hpp"
#include "dialog_page.hpp"

namespace trama::plugins {
namespace {

// An absolute path is kept as it is; a relative one is put after the working directory and a "/",
// so "a.txt" in "/home/u" becomes "/home/u/a.txt".
std::string from_working_dir(std::string path) {
  if (path.starts_with('/')) return path;
  return working_dir().value_or("") + "/" + path;
}

// A default path that names an existing folder is the starting folder; any other is split into
// its folder (the starting folder, when there is one) and its last component (the proposed name).
std::pair<std::optional<std::string>, std::optional<std::string>> split_default_path(
    std::string_view default_path) {
  // An empty default path proposes neither a folder nor a name.
  if (default_path.empty()) return {};
  const std::string whole = from_working_dir(std::string(default_path));
  // The existence test uses the absolute form, so a relative folder name is looked up from the
  // working directory; a path that cannot be stat-ed, or names a file, falls through to the split
  // below.
  if (struct stat st{}; ::stat(whole.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {whole, {}};
  std::string_view rest = default_path;
  while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
  const auto slash = rest.rfind('/');
  // Traced: "a.txt" has no slash and gives only the name; "/a.txt" has its slash at 0 and gives
  // folder "/" and name "a.txt"; "docs/a.txt" gives folder "<working dir>/docs" and name "a.txt".
  if (slash == std::string_view::npos) return {std::nullopt, std::string(rest)};
  const std::string folder = slash == 0 ? "/" : std::string(rest.substr(0, slash));
  return {from_working_dir(folder), std::string(rest.substr(slash + 1))};
}

// A missing or non-array "filters" gives no filters; entries that are not objects are skipped, and
// a filter lacking a name or extensions gets "" or an empty list.
std::vector<FileFilter> filters_of(const nlohmann::json& options) {
  std::vector<FileFilter> filters;
  auto it = options.find("filters");
  if (it == options.end() || !it->is_array()) return filters;
  for (const auto& entry : *it) {
    if (!entry.is_object()) continue;
    FileFilter filter;
    filter.name = lenient_member<std::string>(entry, "name").value_or("");
    filter.extensions = lenient_member<std::vector<std::string>>(entry, "extensions")
                            .value_or(std::vector<std::string>{});
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Any kind other than "warning" or "error", an absent one included, shows as info.
MessageKind kind_of(const Invoke& invoke) {
  auto kind = lenient_member<std::string>(invoke.args, "kind");
  if (kind == "warning") return MessageKind::warning;
  if (kind == "error") return MessageKind::error;
  return MessageKind::info;
}

// Answered from the dialog's callback, which holds its own copy of the call, so the answer may
// come after this function has returned; a cancelled dialog answers null.
void save(Invoke& invoke) {
  const nlohmann::json& options = options_arg(invoke);
  SaveDialogOptions dialog;
  dialog.title = lenient_member<std::string>(options, "title");
  dialog.filters = filters_of(options);
  if (auto default_path = lenient_member<std::string>(options, "defaultPath"))
    std::tie(dialog.folder, dialog.file_name) = split_default_path(*default_path);
  // Unless the options say otherwise, the dialog lets the user make new folders.
  dialog.can_create_directories = lenient_member<bool>(options, "canCreateDirectories").value_or(true);
  dialog.parent = invoke.window;
  invoke.app->desktop().save_dialog(std::move(dialog), [call = invoke](std::optional<std::string> path) {
    if (!path) return call.resolve(nullptr);
    // That file only, for the rest of the run.
    call.app->fs_scope().admit_file(canonical_path(*path));
    call.resolve(*path);
  });
}

// Only the folder part of the default path is used; a proposed file name has no place in an open
// dialog and is dropped.
void open(Invoke& invoke) {
  const nlohmann::json& options = options_arg(invoke);
  OpenDialogOptions dialog;
  dialog.title = lenient_member<std::string>(options, "title");
  dialog.filters = filters_of(options);
  if (auto default_path = lenient_member<std::string>(options, "defaultPath"))
    dialog.folder = split_default_path(*default_path).first;
  dialog.multiple = lenient_member<bool>(options, "multiple").value_or(false);
  dialog.directory = lenient_member<bool>(options, "directory").value_or(false);
  dialog.parent = invoke.window;
  // Copied before the options are moved into the dialog, since the callback still needs it.
  const bool multiple = dialog.multiple;
  invoke.app->desktop().open_dialog(
      std::move(dialog), [call = invoke, multiple](std::optional<std::vector<std::string>> paths) {
        // A cancelled dialog or an empty choice answers null; with "multiple" the answer is the
        // array of paths, otherwise the first path alone as a string.
        if (!paths || paths->empty()) return call.resolve(nullptr);
        if (multiple) return call.resolve(*paths);
        call.resolve(paths->front());
      });
}

// A call without a usable "message" string is rejected with the reason and shows no dialog.
void message(Invoke& invoke, MessageDialogOptions::Buttons buttons) {
  auto text = string_arg(invoke, "message");
  if (!text) return invoke.reject(text.error().message);
  MessageDialogOptions dialog;
  dialog.message = std::move(text.value());
  dialog.title = lenient_member<std::string>(invoke.args, "title");
  dialog.kind = kind_of(invoke);
  dialog.buttons = buttons;
  dialog.parent = invoke.window;
  // A dialog with only an OK button answers null; one with two buttons answers whether it was
  // accepted.
  const bool answers_choice = buttons != MessageDialogOptions::Buttons::ok;
  invoke.app->desktop().message_dialog(std::move(dialog), [call = invoke, answers_choice](bool accepted) {
    call.resolve(answers_choice ? nlohmann::json(accepted) : nlohmann::json(nullptr));
  });
}

// All five commands answer themselves, through the desktop's dialogs; the three message commands
// differ only in their buttons.
class DialogPlugin final : public Plugin {
 public:
  DialogPlugin() : Plugin("dialog") {
    using Buttons = MessageDialogOptions::Buttons;
    commands()
        .answering("save", save)
        .answering("open", open)
        .answering("message", [](Invoke& invoke) { message(invoke, Buttons::ok); })
        .answering("confirm", [](Invoke& invoke) { message(invoke, Buttons::ok_cancel); })
        .answering("ask", [](Invoke& invoke) { message(invoke, Buttons::yes_no); });
  }

  std::optional<std::string_view> page_script() const override {
    return generated::dialog_page_script();
  }
};

}  // namespace

std::unique_ptr<Plugin> dialog() { return std::make_unique<DialogPlugin>(); }

}  // namespace trama::plugins
