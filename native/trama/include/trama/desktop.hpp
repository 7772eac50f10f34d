#pragma once
// What plugins need of the window system beyond windows: dialogs, opening addresses with the
// desktop's default handler, and running work on the main thread. The backend implements it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trama/error.hpp"

namespace trama {

class Window;

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> folder;     // absolute: the starting folder
  std::optional<std::string> file_name;  // the proposed name
  bool can_create_directories = true;
  Window* parent = nullptr;
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> folder;  // absolute: the starting folder
  bool multiple = false;
  bool directory = false;
  Window* parent = nullptr;
};

enum class MessageKind { info, warning, error };

struct MessageDialogOptions {
  enum class Buttons { ok, ok_cancel, yes_no };
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::info;
  Buttons buttons = Buttons::ok;
  Window* parent = nullptr;
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Called on the main thread; the callback runs later on the main thread, once, with the chosen
  // path (paths) or nothing when the user cancelled. The save dialog asks before it overwrites.
  virtual void save_dialog(SaveDialogOptions options,
                           std::function<void(std::optional<std::string>)> done) = 0;
  virtual void open_dialog(OpenDialogOptions options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // accepted: OK or Yes was chosen.
  virtual void message_dialog(MessageDialogOptions options,
                              std::function<void(bool accepted)> done) = 0;
  // Hands the address to the desktop's default handler for it; never a shell or command line.
  virtual Result<void> open_uri(const std::string& uri) = 0;
  // Runs fn on the main thread soon. Thread-safe.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace trama
