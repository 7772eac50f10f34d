/*
 * Defines the plugin named "upload", which registers no commands, and the factory that returns it.
 */
#include "trama/plugins.hpp"

namespace trama::plugins {
namespace {

class UploadPlugin final : public Plugin {
 public:
  UploadPlugin() : Plugin("upload") {}
};

}  // namespace

std::unique_ptr<Plugin> upload() { return std::make_unique<UploadPlugin>(); }

}  // namespace trama::plugins
