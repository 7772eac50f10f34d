#include "trama/plugins.hpp"

namespace trama::plugins {
namespace {

class DialogPlugin final : public Plugin {
 public:
  DialogPlugin() : Plugin("dialog") {}
};

}  // namespace

std::unique_ptr<Plugin> dialog() { return std::make_unique<DialogPlugin>(); }

}  // namespace trama::plugins
