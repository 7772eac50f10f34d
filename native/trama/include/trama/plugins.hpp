#pragma once
// The plugins that come with the framework, each in its default form: `trama::plugins::<name>()`
// for every plugin with commands in the registration list of trama's CMakeLists.txt
// (dialog, fs, shell, upload).
#include "trama/registered_plugins.hpp"
