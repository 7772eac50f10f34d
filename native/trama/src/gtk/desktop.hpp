#pragma once
// The GTK desktop: dialogs that run while the loop goes on, GIO's default handlers, the main loop.
#include <memory>

#include "trama/desktop.hpp"

namespace trama::gtk {

std::unique_ptr<Desktop> make_desktop();

}  // namespace trama::gtk
