#include "trama/plugins.hpp"

namespace trama::plugins {
namespace {

class FsPlugin final : public Plugin {
 public:
  FsPlugin() : Plugin("fs") {}
};

}  // namespace

std::unique_ptr<Plugin> fs() { return std::make_unique<FsPlugin>(); }

}  // namespace trama::plugins
