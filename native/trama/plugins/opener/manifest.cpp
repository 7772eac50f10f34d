// The opener plugin's permissions. No opener plugin runs in trama: the manifest is data only,
// carried so that an access configuration may name it.
#include "trama/manifests.hpp"

namespace trama::manifests {

namespace {

using json = nlohmann::json;

// Wraps a reference to the Application definition in allOf so that the description given here
// counts, because draft 07 ignores keywords set beside a bare $ref.
json application_of(std::string_view description) {
  return {{"allOf", json::array({json::object({{"$ref", "#/definitions/Application"}})})},
          {"description", description}};
}

json text_property(std::string description) {
  return {{"description", std::move(description)}, {"type", "string"}};
}

json schema() {
  const std::string url_description =
      "A URL that can be opened by the webview when using the Opener APIs.\n"
      "\n"
      "Wildcards can be used following the UNIX glob pattern.\n"
      "\n"
      "Examples:\n"
      "\n"
      "- \"https://*\" : allows all HTTPS origins\n"
      "\n"
      "- \"https://*.codeberg.org/trama/trama\" : allows any subdomain of \"codeberg.org\" with "
      "\"trama/trama\" as the path\n"
      "\n"
      "- \"https://myapi.service.com/users/*\": allows access to any URL that begins with "
      "\"https://myapi.service.com/users/\"";
  // The variable names come from base_directory_list and are appended to the fixed text.
  const std::string path_description =
      "A path that can be opened by the webview when using the Opener APIs.\n"
      "\n"
      "The pattern can start with a variable that resolves to a system base directory. "
      "The variables are: " +
      base_directory_list();
  const json url_form = {
      {"properties",
       {{"app", application_of("An application to open this url with, for example: firefox.")},
        {"url", text_property(url_description)}}},
      {"required", json::array({"url"})},
      {"type", "object"},
  };
  const json path_form = {
      {"properties",
       {{"app", application_of("An application to open this path with, for example: xdg-open.")},
        {"path", text_property(path_description)}}},
      {"required", json::array({"path"})},
      {"type", "object"},
  };
  const json application = {
      {"anyOf", json::array({typed_schema("null", "Open in default application."),
                             typed_schema("boolean", "If true, allow open with any application."),
                             typed_schema("string", "Allow specific application to open with.")})},
      {"description", "Opener scope application."},
  };
  // An entry is accepted when it fits either form: an object with a url or an object with a path,
  // each with an optional app taken from the shared Application definition.
  return {
      {"$schema", json_schema_draft_07},
      {"anyOf", json::array({url_form, path_form})},
      {"definitions", {{"Application", application}}},
      {"description", "Opener scope entry."},
      {"title", "OpenerScopeEntry"},
  };
}

}  // namespace

PermissionManifest opener() {
  // allow-default-urls is not produced from a command; it is inserted below, before the manifest
  // is returned.
  static constexpr std::string_view commands[] = {"open_path", "open_url", "reveal_item_in_dir"};
  static constexpr std::string_view defaults[] = {"allow-open-url", "allow-reveal-item-in-dir",
                                                  "allow-default-urls"};
  PermissionManifest manifest = command_permission_manifest(
      commands,
      "This permission set allows opening `mailto:`, `tel:`, `https://` and `http://` urls using "
      "their default application\n"
      "as well as reveal file in directories using default file explorer",
      defaults);

  // Grants no command: only the address forms that the opener may hand on.
  Permission urls;
  // This is the same identifier as the last entry of defaults, which names this permission.
  urls.identifier = "allow-default-urls";
  urls.description =
      "This enables opening `mailto:`, `tel:`, `https://` and `http://` urls using their default "
      "application.";
  // emplace turns the absent scope list into an empty one, which the loop then fills.
  urls.allowed_scopes.emplace();
  // Each entry is an object with only a url key, which is the url form of the schema. The trailing
  // * takes the rest of any address with that scheme, following the glob rule the schema
  // describes.
  for (std::string_view url : {"mailto:*", "tel:*", "http://*", "https://*"})
    urls.allowed_scopes->push_back(json::object({{"url", url}}));
  insert(manifest, std::move(urls));

  // The schema is rebuilt on every call.
  manifest.scope_schema = schema();
  return manifest;
}

}  // namespace trama::manifests
