#include "trama/plugins.hpp"

namespace trama::plugins {
namespace {

class ShellPlugin final : public Plugin {
 public:
  ShellPlugin() : Plugin("shell") {}
};

}  // namespace

std::unique_ptr<Plugin> shell() { return std::make_unique<ShellPlugin>(); }

}  // namespace trama::plugins
