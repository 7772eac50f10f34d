/*
 * Maps a webview request URL to bytes from the asset store. serve_asset strips and decodes the
 * URL, then tries a fixed series of candidate paths. Each candidate is normalized through
 * asset_key into a store key. The bytes that are found are labelled with a MIME type chosen from
 * the key's extension.
 */
#include "assets/serve.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "trama/log.hpp"
#include "assets/percent.hpp"

namespace trama {

std::string asset_key(std::string_view path) {
  std::string key;
  while (!path.empty()) {
    // The last part has no '/', so find returns npos and min turns it into the remaining length.
    // Removing end + 1, capped at the size, also skips the slash. Example: "a//./b" yields "/a"
    // and then "/a/b", because the empty part and "." are skipped.
    const std::size_t end = std::min(path.find('/'), path.size());
    const std::string_view part = path.substr(0, end);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return key.empty() ? "/" : key;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"css", "text/css"},
      {"svg", "image/svg+xml"},
      {"gif", "image/gif"},
      {"png", "image/png"},
      {"ico", "image/vnd.microsoft.icon"},
      {"json", "application/json"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"txt", "text/plain"},
  }};
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole key is the name. The
  // extension is compared in lowercase, so "LOGO.PNG" gives image/png.
  const std::string_view name = key.substr(key.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    for (const auto& [ext, type] : kTypes)
      if (ext == extension) return type;
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const Assets* store, std::string_view url) {
  url = url.substr(0, std::min(url.find_first_of("?#"), url.size()));
  if (is_own_origin(url)) url.remove_prefix(kOrigin.size());
  if (url.ends_with('/')) url.remove_suffix(1);
  std::string path = percent_decode(url);
  if (path.empty()) path = "index.html";

  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html",
                                              "index.html"};
  // A null store skips the loop and gives 500. The debug text is built inside a lambda handed to
  // log. The last candidate logs nothing, since no candidate follows it.
  for (std::size_t i = 0; store && i < candidates.size(); ++i) {
    const std::string key = asset_key(candidates[i]);
    if (auto bytes = store->get_asset(key))
      return {200, std::string(mime_type_for(key)), std::move(*bytes)};
    if (i + 1 < candidates.size())
      log(LogLevel::Debug, [&] {
        return "asset \"" + path + "\" not found as \"" + key + "\"; trying \"" +
               candidates[i + 1] + "\"";
      });
  }
  return {500, "text/plain", {}};
}

}  // namespace trama
