// The program's asset store: the page's build output, embedded with the entry script's hash.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

std::string sha256_source(const std::string& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return source;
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
  EXPECT_EQ(hashes[0].value, sha256_source(built(kEntryScript)));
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
