#pragma once
// The framework's diagnostic lines. They go to the installed logger. With none installed, errors
// and warnings go to standard error, "trama: " in front, one write a line; any other line costs
// one check and its text is never built.
#include <string_view>

namespace trama {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

using Logger = void (*)(LogLevel level, std::string_view line);

// Installs the logger (nullptr removes it) and returns the previous one.
Logger set_logger(Logger logger);
Logger logger();

// Writes "trama: <line>\n" to standard error in one write; a missing standard error is ignored.
void write_to_standard_error(std::string_view line);

// Calls make() for the text, and the logger with it, only when the line goes somewhere.
template <class MakeLine>
void log(LogLevel level, MakeLine&& make) {
  if (Logger l = logger())
    l(level, make());
  else if (level <= LogLevel::Warn)
    write_to_standard_error(make());
}

}  // namespace trama
