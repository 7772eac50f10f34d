#pragma once
// The plugins that come with the framework, each in its default form.
#include <memory>

#include "trama/plugin.hpp"

namespace trama::plugins {

std::unique_ptr<Plugin> dialog();
std::unique_ptr<Plugin> upload();
std::unique_ptr<Plugin> fs();
std::unique_ptr<Plugin> shell();

}  // namespace trama::plugins
