// The shell plugin's permissions: the two command permissions of each command, a default set
// that allows opening links alone, and the schema of a scope entry.
#include "trama/manifests.hpp"

namespace trama::manifests {

namespace {

using json = nlohmann::json;

// Builds {"$ref": "#/definitions/<name>"}. Each name passed must be a key of the definitions
// object that schema returns, as both ShellScopeEntryAllowedArg and ShellScopeEntryAllowedArgs
// are.
json ref(std::string_view definition) {
  return json::object({{"$ref", "#/definitions/" + std::string(definition)}});
}

json schema() {
  // The single reference sits in allOf so that the description beside it counts, because draft 07
  // ignores siblings of a bare $ref.
  const json args = {
      {"allOf", json::array({ref("ShellScopeEntryAllowedArgs")})},
      {"description", "The allowed arguments for the command execution."},
  };
  // The variables offered for cmd come from base_directory_list, called with "$APP".
  const json cmd = typed_schema(
      "string",
      "The command name. It can start with a variable that resolves to a system base directory. "
      "The variables are: " +
          base_directory_list("$APP"));
  // The name is the key that the webview API calls the command by, and both forms share it.
  const json name =
      typed_schema("string",
            "The name for this allowed shell command configuration.\n"
            "\n"
            "This name will be used inside of the webview API to call this command along with any "
            "specified arguments.");
  // With additionalProperties set to false, the two forms shut each other out. An entry with both
  // cmd and sidecar has a key that the command form forbids and a key that the sidecar form
  // forbids, so it matches neither form.
  const json command_form = {
      {"additionalProperties", false},
      {"properties", {{"args", args}, {"cmd", cmd}, {"name", name}}},
      {"required", json::array({"cmd", "name"})},
      {"type", "object"},
  };
  // This form has the same name and args as the command form, but sidecar replaces cmd as the
  // required key.
  const json sidecar_form = {
      {"additionalProperties", false},
      {"properties",
       {{"args", args},
        {"name", name},
        {"sidecar", typed_schema("boolean", "If this command is a sidecar command.")}}},
      {"required", json::array({"name", "sidecar"})},
      {"type", "object"},
  };

  // An absent raw counts as false, so a validator is anchored with ^...$ unless raw is set.
  const json raw = {
      {"default", false},
      {"description",
       "Marks the validator as a raw regex, meaning the plugin should not make any modification at "
       "runtime.\n"
       "\n"
       "This means the regex will not match on the entire string by default, which might be "
       "exploited if your regex allow unexpected input to be considered valid. When using this "
       "option, make sure your regex is correct."},
      {"type", "boolean"},
  };
  const json validator = typed_schema(
      "string",
      "[regex] validator to require passed values to conform to an expected input.\n"
      "\n"
      "This will require the argument value passed to this variable to match the `validator` regex "
      "before it will be executed.\n"
      "\n"
      "The regex string is by default surrounded by `^...$` to match the full string. For example "
      "the `https?://\\w+` regex is registered as `^https?://\\w+$`.\n"
      "\n"
      "[regex]: https://en.cppreference.com/w/cpp/regex/ecmascript");
  // An argument is either a fixed string, or an object whose validator is required and whose raw
  // flag is optional; no other keys are accepted.
  const json allowed_arg = {
      {"anyOf",
       json::array({
           typed_schema("string",
                 "A non-configurable argument that is passed to the command in the order it was "
                 "specified."),
           {
               {"additionalProperties", false},
               {"description",
                "A variable that is set while calling the command from the webview API."},
               {"properties", {{"raw", raw}, {"validator", validator}}},
               {"required", json::array({"validator"})},
               {"type", "object"},
           },
       })},
      {"description", "A command argument allowed to be executed by the webview API."},
  };
  // true or false decides for all arguments at once. A list fixes which arguments pass, each one
  // checked against ShellScopeEntryAllowedArg.
  const json allowed_args = {
      {"anyOf",
       json::array({
           typed_schema("boolean",
                 "Use a simple boolean to allow all or disable all arguments to this command "
                 "configuration."),
           {
               {"description",
                "A specific set of [`ShellScopeEntryAllowedArg`] that are valid to call for the "
                "command configuration."},
               {"items", ref("ShellScopeEntryAllowedArg")},
               {"type", "array"},
           },
       })},
      {"description",
       "A set of command arguments allowed to be executed by the webview API.\n"
       "\n"
       "A value of `true` will allow any arguments to be passed to the command. `false` will "
       "disable all arguments. A list of [`ShellScopeEntryAllowedArg`] will set those arguments as "
       "the only valid arguments to be passed to the attached command configuration."},
  };
  // An entry must fit either the command form or the sidecar form.
  return {
      {"$schema", json_schema_draft_07},
      {"anyOf", json::array({command_form, sidecar_form})},
      {"definitions",
       {{"ShellScopeEntryAllowedArg", allowed_arg}, {"ShellScopeEntryAllowedArgs", allowed_args}}},
      {"description", "Shell scope entry."},
      {"title", "ShellScopeEntry"},
  };
}

}  // namespace

PermissionManifest shell() {
  // Each of the five commands yields its own two command permissions through
  // command_permission_manifest.
  static constexpr std::string_view commands[] = {"execute", "kill", "open", "spawn",
                                                  "stdin_write"};
  // The default set holds only allow-open, so execute, kill, spawn and stdin_write stay off until
  // they are granted.
  static constexpr std::string_view defaults[] = {"allow-open"};
  PermissionManifest manifest =
      command_permission_manifest(commands,
                                  "This permission set configures which\n"
                                  "shell functionality is exposed by default.\n"
                                  "\n"
                                  "#### Granted Permissions\n"
                                  "\n"
                                  "It allows to use the `open` functionality without any specific\n"
                                  "scope pre-configured. It will allow opening `http(s)://`,\n"
                                  "`tel:` and `mailto:` links.\n",
                                  defaults);
  // The schema is attached last, and it is built again on each call.
  manifest.scope_schema = schema();
  return manifest;
}

}  // namespace trama::manifests
