/*
 * Process entry: trama::start runs the application on a GTK runtime.
 */
#include "lib.hpp"
#include "trama/gtk.hpp"
#include "trama/process.hpp"

int main(int argc, char** argv) {
  trama::start(argc, argv, [] { varneler_lib::run(trama::make_gtk_runtime()); });
}
