#pragma once
// The one error type of the framework and the fatal stop of the process.
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace trama {

// A failure as text, with the place in the source where it was made.
struct Error {
  Error(std::string text, std::source_location where = std::source_location::current())
      : message(std::move(text)), at(where) {}
  std::string message;
  std::source_location at;
};

// An error made here: `return fail("cannot read " + path);`.
inline Error fail(std::string text, std::source_location at = std::source_location::current()) {
  return Error(std::move(text), at);
}

// A value or an error, for operations that report failures as results. Dropping one unread is a
// warning: a caller either handles the error or says what it expected (expect()).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }
  // The value, or a fatal stop at the caller's place naming what was expected; the error itself
  // still knows where it was made (error().at).
  T expect(std::string_view what, std::source_location at = std::source_location::current()) &&;

 private:
  std::variant<T, Error> v_;
};

// Success, or an error: for operations whose only outcome is whether they worked.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  void expect(std::string_view what, std::source_location at = std::source_location::current()) &&;

 private:
  Error error_{std::string()};
  bool failed_ = false;
};

// Thrown by fatal(): unwinds to the guard of the thread, which ends the process (main thread)
// or reports the failure to whoever joins it.
struct FatalStop {
  std::string message;
};

// Writes "fatal error in thread '<name>' at <file>:<line>:" and the message to standard error,
// then throws FatalStop.
[[noreturn]] void fatal(std::string message,
                        std::source_location at = std::source_location::current());

// Writes the same report and nothing else: for the guards of threads, which end the thread or
// the process themselves.
void report_fatal(const std::string& message,
                  std::source_location at = std::source_location::current());

// Within a catch block: the exception being handled as the message of a fatal report, "uncaught
// exception <type>: <what>" (no what for an exception that is no std::exception).
std::string current_exception_text();

// Writes the same report and ends the process with exit code 101 at once, from any thread;
// for failures inside callbacks of the window system, where nothing may unwind.
[[noreturn]] void fatal_exit(std::string message,
                             std::source_location at = std::source_location::current());

template <class T>
T Result<T>::expect(std::string_view what, std::source_location at) && {
  if (!ok()) fatal(std::string(what) + ": " + error().message, at);
  return std::move(value());
}

inline void Result<void>::expect(std::string_view what, std::source_location at) && {
  if (!ok()) fatal(std::string(what) + ": " + error().message, at);
}

}  // namespace trama
