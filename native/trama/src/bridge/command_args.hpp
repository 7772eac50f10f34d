#pragma once
// Reading a command's JSON arguments, with error texts that name the argument and the command.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trama/error.hpp"
#include "trama/invoke.hpp"

namespace trama {

// "invalid args `<name>` for command `<command>`: <why>"
Error invalid_arg(const Invoke& invoke, std::string_view name, std::string_view why);

// The argument's JSON value, or null when it is missing (or the arguments are no object).
const nlohmann::json& arg_value(const Invoke& invoke, std::string_view name);

Result<std::string> string_arg(const Invoke& invoke, std::string_view name);
Result<std::optional<std::string>> optional_string_arg(const Invoke& invoke, std::string_view name);
Result<std::vector<std::string>> strings_arg(const Invoke& invoke, std::string_view name);
Result<std::int64_t> integer_arg(const Invoke& invoke, std::string_view name);

// The lenient readers, for options that fall back to their defaults rather than fail a call.

// A member of a JSON object: nullopt when it is missing, null or no T (or the value is no object).
template <class T>
std::optional<T> lenient_member(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// The argument "options" when it is an object; an empty object otherwise.
const nlohmann::json& options_arg(const Invoke& invoke);

// The option "baseDir": a whole number, or none when it is missing or no whole number.
std::optional<int> base_dir_option(const nlohmann::json& options);

// The options of a file write, sent as the JSON text of the header "options".
struct FileWriteOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<mode_t> mode;  // the permission bits only
  std::optional<int> base_dir;
};

// The options as the page sent them; the defaults when the header is missing or no JSON object,
// or when any option has a value of the wrong type (a null one counts as left out).
FileWriteOptions file_write_options(const Invoke& invoke);

}  // namespace trama
