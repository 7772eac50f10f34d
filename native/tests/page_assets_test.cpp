// The program's asset store: the page's build output, embedded with the entry script's hash.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context/context.hpp"
#include "trama/assets.hpp"
#include "assets/serve.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kEntryScript = PENDREL_ENTRY_SCRIPT;
const std::string kStyleSheet = PENDREL_STYLE_SHEET;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string built(const std::string& key) {
  return read_file(fs::path(PENDREL_FRONTEND_DIR) / key.substr(1));
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The file's SHA-256 as coreutils' sha256sum gives it, in hexadecimal: worked out apart from the
// generator, which hashes and encodes with GLib.
std::string sha256sum_hex(const fs::path& file) {
  std::string quoted = "'";
  for (char c : file.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* pipe = popen(("sha256sum -b " + quoted).c_str(), "r");
  if (!pipe) return {};
  std::array<char, 65> hex{};
  const std::size_t n = std::fread(hex.data(), 1, 64, pipe);
  pclose(pipe);
  return n == 64 ? std::string(hex.data(), 64) : std::string();
}

// "'sha256-…'" for a digest given in hexadecimal: the digest's bytes in standard Base64.
std::string hash_source(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      base64 += k <= left ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return "'sha256-" + base64 + "'";
}

// The files of a folder, relative, with "/" in front: what the store must hold.
std::vector<std::string> keys_of_folder(const fs::path& folder) {
  std::vector<std::string> keys;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) keys.push_back("/" + fs::relative(item.path(), folder).generic_string());
  std::sort(keys.begin(), keys.end());
  return keys;
}

const trama::AppContext& real_context() {
  static const trama::AppContext context = varneler_lib::build_app_context();
  return context;
}

const trama::Assets& real_store() { return *real_context().asset_store; }

TEST(AssetStore, HoldsEveryFileOfThePageBuildInStoredOrder) {
  std::vector<std::string> stored;
  for (const auto& entry : real_store().iter_assets()) stored.emplace_back(entry.key);
  const std::vector<std::string> first{"/splashscreen.html", "/pendrel.svg", "/trama.svg",
                                       "/ostrelle.gif", "/index.html", kStyleSheet, kEntryScript};
  ASSERT_GT(stored.size(), first.size());
  EXPECT_EQ(std::vector(stored.begin(), stored.begin() + 7), first);
  // The rest (the icon font's files) by key.
  EXPECT_TRUE(std::is_sorted(stored.begin() + 7, stored.end()));
  EXPECT_NE(std::find(stored.begin(), stored.end(), "/fontawesome/css/all.min.css"), stored.end());
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, keys_of_folder(PENDREL_FRONTEND_DIR));
}

// Every key gives its built file; near misses of a key give nothing.
TEST(AssetStore, InflatesEveryAssetToTheBuiltFile) {
  for (const auto& entry : real_store().iter_assets()) {
    const std::string key(entry.key);
    const auto bytes = real_store().get_asset(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(text(*bytes), built(key)) << key;
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& miss : {key + "x", key.substr(0, key.size() - 1), key.substr(1),
                                    key + "/", upper})
      EXPECT_FALSE(real_store().get_asset(miss)) << miss;
  }
}

TEST(AssetStore, TheGlobalScriptHashIsTheEntryScriptsSha256) {
  const auto hashes = real_store().content_hashes_for("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, trama::ContentHashKind::Script);
  const std::string digest = sha256sum_hex(fs::path(PENDREL_FRONTEND_DIR) / kEntryScript.substr(1));
  ASSERT_EQ(digest.size(), 64u) << "sha256sum gave no digest";
  // The encoding above, on the digest of no bytes.
  ASSERT_EQ(hash_source("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
            "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(hashes[0].value, hash_source(digest));
  EXPECT_EQ(hashes[0].value.size(), 53u);
  // Global: the same for every page; no page has hashes of its own.
  EXPECT_EQ(real_store().content_hashes_for("/splashscreen.html").size(), 1u);
}

TEST(AssetStore, IsTheContextsStoreAndTheSameOnEveryBuild) {
  const auto again = varneler_lib::build_app_context();
  ASSERT_TRUE(again.asset_store);
  const auto a = real_store().iter_assets(), b = again.asset_store->iter_assets();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].key, b[i].key);
    EXPECT_EQ(a[i].bytes.data(), b[i].bytes.data());  // referred to in place, not copied
  }
}

TEST(ServeAsset, ServesThePagesOfTheRealStore) {
  const auto main = trama::serve_asset(&real_store(), "trama://localhost/");
  EXPECT_EQ(main.mime_type, "text/html");
  EXPECT_EQ(text(main.body), built("/index.html"));
  // The splash page's missing style sheet is answered with the main page.
  EXPECT_EQ(trama::serve_asset(&real_store(), "trama://localhost/src/styles.css").body, main.body);
  EXPECT_EQ(trama::serve_asset(&real_store(), "trama://localhost" + kStyleSheet).mime_type,
            "text/css");
  EXPECT_EQ(trama::serve_asset(&real_store(), "trama://localhost" + kEntryScript).mime_type,
            "text/javascript");
  EXPECT_EQ(trama::serve_asset(&real_store(),
                               "trama://localhost/fontawesome/webfonts/fa-solid-900.woff2")
                .mime_type,
            "font/woff2");
}

}  // namespace
