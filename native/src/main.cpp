#include "lib.hpp"
#include "trama/error.hpp"

int main(int argc, char** argv) { trama::start(argc, argv, varneler_lib::run); }
