/*
 * Converts Config to and from JSON through one generic read and write pair that dispatch on the
 * value's type. Strings, booleans, doubles and raw JSON are handled directly, then optionals and
 * sequences. Any other type is treated as a struct, handled through fields(visitor, value), which
 * calls the visitor with each key and member. Reading throws ConfigError with a dotted path such
 * as ".window.title" for a wrong type or an unknown key, and config_from_json turns that into a
 * failed Result.
 */
#include "trama/config.hpp"

#include <set>
#include <stdexcept>

namespace trama {
namespace {

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <class T>
void read(const nlohmann::json& j, T& out, const std::string& path);

struct Reader {
  const nlohmann::json& object;
  std::string path;
  std::set<std::string> known;

  template <class T>
  void operator()(const char* key, T& out) {
    // Every declared key is recorded even when it is absent, so the later unknown-key check knows
    // all valid names. An absent key leaves its member at its default.
    known.insert(key);
    if (auto it = object.find(key); it != object.end()) read(*it, out, path + "." + key);
  }
};

template <class T>
void read(const nlohmann::json& j, T& out, const std::string& path) {
  auto wrong = [&](const char* want) {
    throw ConfigError("configuration value " + path + " must be " + want);
  };
  if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) wrong("a string");
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) wrong("a boolean");
    out = j.get<bool>();
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) wrong("a number");
    out = j.get<double>();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = j;
  } else if constexpr (requires { out.has_value(); out.emplace(); }) {
    if (j.is_null()) {
      out.reset();
    } else {
      read(j, out.emplace(), path);
    }
  } else if constexpr (requires { out.push_back(std::declval<typename T::value_type>()); }) {
    if (!j.is_array()) wrong("an array");
    // The list is cleared first, so a configured array replaces the default instead of extending
    // it.
    out.clear();
    for (std::size_t i = 0; i < j.size(); ++i)
      read(j[i], out.emplace_back(), path + "[" + std::to_string(i) + "]");
  } else {
    if (!j.is_object()) wrong("an object");
    Reader reader{j, path, {}};
    fields(reader, out);
    // Keys are checked only after fields has run, because known is filled during that call.
    for (const auto& [key, value] : j.items())
      if (!reader.known.count(key))
        throw ConfigError("unknown configuration key " + path + "." + key);
  }
}

template <class T>
nlohmann::ordered_json write(const T& value);

struct Writer {
  nlohmann::ordered_json& object;
  template <class T>
  void operator()(const char* key, const T& value) {
    // ordered_json keeps the keys in the order in which fields visits them.
    object[key] = write(value);
  }
};

template <class T>
nlohmann::ordered_json write(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                std::is_same_v<T, double> || std::is_same_v<T, nlohmann::json>) {
    return nlohmann::ordered_json(value);
  } else if constexpr (requires { value.has_value(); }) {
    // An empty optional is written as JSON null, which read turns back into an empty optional.
    return value ? write(*value) : nlohmann::ordered_json();
  } else if constexpr (requires { value.begin(); value.size(); }) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& item : value) list.push_back(write(item));
    return list;
  } else {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    Writer writer{object};
    fields(writer, value);
    return object;
  }
}

}  // namespace

Result<Config> config_from_json(const nlohmann::json& j) {
  Config config;
  try {
    // Only ConfigError is caught here; any other exception from reading passes through.
    read(j, config, "");
  } catch (const ConfigError& e) {
    return fail(e.what());
  }
  return config;
}

nlohmann::ordered_json config_to_json(const Config& config) { return write(config); }

}  // namespace trama
