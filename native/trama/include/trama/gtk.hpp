#pragma once
// The GTK 3 and WebKitGTK backend. A program links one of its two libraries: trama::gtk, or
// trama::gtk_automation, the test build that WebKit's WebDriver can drive ("--automation").
#include <memory>

#include "trama/runtime.hpp"

namespace trama {

std::unique_ptr<Runtime> make_gtk_runtime();

}  // namespace trama
