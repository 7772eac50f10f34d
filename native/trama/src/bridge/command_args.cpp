/*
 * Reads typed values out of an Invoke's JSON arguments and headers. The strict readers share
 * arg_value and report failures through invalid_arg, so every error names the argument and the
 * command. The lenient readers (options_arg, base_dir_option and file_write_options) fall back to
 * empty or default values instead of failing.
 */
#include "bridge/command_args.hpp"

namespace trama {

Error invalid_arg(const Invoke& invoke, std::string_view name, std::string_view why) {
  return fail("invalid args `" + std::string(name) + "` for command `" + invoke.command +
              "`: " + std::string(why));
}

const nlohmann::json& arg_value(const Invoke& invoke, std::string_view name) {
  // This static null is returned by reference for an absent key. An explicit JSON null is
  // indistinguishable from it, so both read as missing.
  static const nlohmann::json none;
  if (!invoke.args.is_object()) return none;
  auto it = invoke.args.find(name);
  return it == invoke.args.end() ? none : *it;
}

Result<std::string> string_arg(const Invoke& invoke, std::string_view name) {
  const nlohmann::json& value = arg_value(invoke, name);
  if (value.is_null()) return invalid_arg(invoke, name, "missing required key");
  if (!value.is_string()) return invalid_arg(invoke, name, "expected a text");
  return value.get<std::string>();
}

Result<std::optional<std::string>> optional_string_arg(const Invoke& invoke, std::string_view name) {
  const nlohmann::json& value = arg_value(invoke, name);
  // A missing or null value gives an empty optional, not an error.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return invalid_arg(invoke, name, "expected a text");
  return std::optional<std::string>(value.get<std::string>());
}

Result<std::vector<std::string>> strings_arg(const Invoke& invoke, std::string_view name) {
  const nlohmann::json& value = arg_value(invoke, name);
  if (value.is_null()) return invalid_arg(invoke, name, "missing required key");
  if (!value.is_array()) return invalid_arg(invoke, name, "expected a list of texts");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return invalid_arg(invoke, name, "expected a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::int64_t> integer_arg(const Invoke& invoke, std::string_view name) {
  const nlohmann::json& value = arg_value(invoke, name);
  if (value.is_null()) return invalid_arg(invoke, name, "missing required key");
  // is_number_integer rejects 3.0, which JSON holds as a floating-point number, so that value gets
  // "expected a whole number".
  if (!value.is_number_integer()) return invalid_arg(invoke, name, "expected a whole number");
  return value.get<std::int64_t>();
}

const nlohmann::json& options_arg(const Invoke& invoke) {
  // It is static, so the returned reference outlives the call.
  static const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json& options = arg_value(invoke, "options");
  return options.is_object() ? options : none;
}

std::optional<int> base_dir_option(const nlohmann::json& options) {
  auto it = options.find("baseDir");
  // A baseDir that is not an integer, such as the text "3", reads as no option rather than as an
  // error.
  if (it == options.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int>();
}

FileWriteOptions file_write_options(const Invoke& invoke) {
  FileWriteOptions defaults;
  auto header = invoke.headers.find("options");
  if (header == invoke.headers.end()) return defaults;
  // With exceptions off, parse returns a discarded value on bad JSON, and that value fails the
  // is_object test below.
  const auto json = nlohmann::json::parse(header->second, nullptr, false);
  if (!json.is_object()) return defaults;
  // Options are filled into a separate object, so one bad value returns the untouched defaults
  // rather than a half-applied set. Unknown option names are ignored.
  FileWriteOptions options;
  for (const auto& [name, value] : json.items()) {
    if (value.is_null()) continue;
    if (name == "append" || name == "create" || name == "createNew") {
      if (!value.is_boolean()) return defaults;
      (name == "append" ? options.append : name == "create" ? options.create : options.create_new) =
          value.get<bool>();
    } else if (name == "mode") {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0) return defaults;
      // Example: 04755 masked with 0777 gives 0755.
      options.mode = static_cast<mode_t>(value.get<std::int64_t>() & 0777);  // no set-ID, no sticky bit
    } else if (name == "baseDir") {
      if (!value.is_number_integer()) return defaults;
      options.base_dir = value.get<int>();
    }
  }
  return options;
}

}  // namespace trama
