#include "trama/runtime.hpp"

#include <stdexcept>

namespace trama {
namespace {

class NoDesktop final : public Desktop {
 public:
  void save_dialog(SaveDialogOptions, std::function<void(std::optional<std::string>)>) override {
    unavailable();
  }
  void open_dialog(OpenDialogOptions,
                   std::function<void(std::optional<std::vector<std::string>>)>) override {
    unavailable();
  }
  void message_dialog(MessageDialogOptions, std::function<void(bool)>) override { unavailable(); }
  Result<void> open_uri(const std::string&) override {
    return fail("this window system cannot open addresses");
  }
  void post(std::function<void()>) override { unavailable(); }

 private:
  [[noreturn]] static void unavailable() {
    throw std::runtime_error("this window system offers no dialogs");
  }
};

}  // namespace

Desktop& Runtime::desktop() {
  static NoDesktop none;
  return none;
}

}  // namespace trama
