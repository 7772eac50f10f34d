#pragma once
// The framework's diagnostic lines. They go to the installed logger; with none installed, a
// line costs one check and its text is never built.
#include <string_view>

namespace trama {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

using Logger = void (*)(LogLevel level, std::string_view line);

// Installs the logger (nullptr removes it) and returns the previous one.
Logger set_logger(Logger logger);
Logger logger();

// Calls make() for the text, and the logger with it, only when a logger is installed.
template <class MakeLine>
void log(LogLevel level, MakeLine&& make) {
  if (Logger l = logger()) l(level, make());
}

}  // namespace trama
