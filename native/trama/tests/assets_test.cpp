// The embedded asset store: index, inflating, content hashes, the request resolution with its
// fallbacks, the percent coder and the generator's errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_index.hpp"
#include "trama/assets.hpp"
#include "trama/log.hpp"
#include "assets/percent.hpp"
#include "assets/serve.hpp"

namespace assets_fixture {
// Provides the generated table that the shared fixture store reads.
const trama::AssetTable& asset_table();
}

namespace {

namespace fs = std::filesystem;

// Reads whole files in binary mode, so fixture bytes compare exactly, including non-text files.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Turns a byte body into a string, so EXPECT_EQ can compare and print it.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

const trama::AssetStore& fixture_store() {
  // Built once on first use and shared by every test.
  static const trama::AssetStore store(assets_fixture::asset_table());
  return store;
}

// ---- index

TEST(AssetIndex, FindsEveryStoredKeyAndNothingElse) {
  const auto& table = fixture_store().table();
  // The index keeps exactly one slot per entry.
  ASSERT_EQ(table.slots.size(), table.entries.size());
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const std::string key(table.entries[i].key);
    // Each stored key must map back to its own position.
    EXPECT_EQ(trama::find_entry(table, key), i) << key;
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Near misses: a character added, the last or first character dropped, a trailing slash, and
    // an uppercase copy. The uppercase copy checks that lookup is case-sensitive.
    for (const std::string& miss : {key + "x", key.substr(0, key.size() - 1), key.substr(1),
                                    key + "/", upper})
      EXPECT_FALSE(trama::find_entry(table, miss)) << miss;
  }
  // Keys begin with a slash, so "index.html" without one misses; the empty text, "/" and unstored
  // paths miss as well.
  for (const char* miss : {"", "/", "index.html", "/src/styles.css", "/nope"})
    EXPECT_FALSE(trama::find_entry(table, miss)) << miss;
}

TEST(AssetIndex, AnEmptyTableFindsNothing) {
  // A default table has no entries, so every lookup answers nothing and serving gives status 500.
  const trama::AssetStore empty(trama::AssetTable{});
  EXPECT_FALSE(empty.get_asset("/index.html"));
  EXPECT_TRUE(empty.iter_assets().empty());
  EXPECT_EQ(trama::serve_asset(&empty, "trama://localhost/").status, 500);
}

// The hash under the index is SipHash; its rounds are parameters, so the reference vectors of
// SipHash-2-4 (key 00..0f) check the same code that the index runs with 1 and 3 rounds.
TEST(AssetIndex, SipHashMatchesTheReferenceVectors) {
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string fifteen;
  // The 15-byte message of bytes 0 through 14, as used by the reference vectors.
  for (char c = 0; c < 15; ++c) fifteen += c;
  EXPECT_EQ(trama::siphash64(2, 4, k0, k1, ""), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(trama::siphash64(2, 4, k0, k1, fifteen), 0xa129ca6149be45e5ULL);
  // The 128-bit variant is checked half by half.
  const trama::Hash128 h = trama::siphash128(2, 4, k0, k1, "");
  EXPECT_EQ(h.lo, 0xe6a825ba047f81a3ULL);
  EXPECT_EQ(h.hi, 0x930255c71472f66dULL);
}

// ---- contents

TEST(AssetStore, InflatesEveryAssetToItsFile) {
  // Eleven assets are stored. Each must inflate to exactly the bytes of its file under
  // FIXTURE_ASSETS_DIR, reached by dropping the key's leading slash.
  ASSERT_EQ(fixture_store().iter_assets().size(), 11u);
  for (const auto& entry : fixture_store().iter_assets())
    EXPECT_EQ(text(*fixture_store().get_asset(entry.key)),
              read_file(fs::path(FIXTURE_ASSETS_DIR) / entry.key.substr(1)))
        << entry.key;
}

// A store over the fixture's index with the stream of an incompressible file replaced: a stream
// that cannot be inflated answers nothing, exactly like a missing key, and the other assets are
// unaffected.
TEST(AssetStore, ADamagedOrTruncatedStreamAnswersNothing) {
  const trama::AssetStore& fixture = fixture_store();
  const std::string noise = "/noise.bin";
  // An incompressible file keeps a large compressed stream, which can be cut at several meaningful
  // points.
  const std::size_t at = *trama::find_entry(fixture.table(), noise);
  const auto original = fixture.table().entries[at].bytes;
  ASSERT_GT(original.size(), 3u * 4096);  // spans several work buffers

  // A copy, so each damaged variant starts from the intact stream.
  const std::vector<std::uint8_t> whole(original.begin(), original.end());
  auto cut = [&](std::size_t n) { return std::vector(whole.begin(), whole.begin() + n); };
  auto with_trailing = whole;
  with_trailing.push_back(0);
  auto bad_header = whole;
  bad_header[0] = 0x11;  // reserved window size
  // The variants are: an empty stream, one cut after the first work buffer, one at half, and one
  // missing its last byte. There is also one with a byte after the end, one with a reserved header
  // value, and plain filler bytes.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> damaged{
      {"empty", {}},
      {"first work buffer only", cut(4096)},
      {"half", cut(whole.size() / 2)},
      {"last byte missing", cut(whole.size() - 1)},
      {"a byte behind the stream", with_trailing},
      {"reserved header", bad_header},
      {"not a stream", std::vector<std::uint8_t>(8192, 0xff)},
  };
  for (const auto& [name, bytes] : damaged) {
    // Only the noise entry's bytes are swapped, so each store differs from the fixture in one
    // stream.
    std::vector<trama::AssetEntry> entries(fixture.table().entries.begin(), fixture.table().entries.end());
    entries[at].bytes = bytes;
    trama::AssetTable table = fixture.table();
    table.entries = entries;
    const trama::AssetStore store(table);
    EXPECT_FALSE(store.get_asset(noise)) << name;
    // Other assets still inflate, so damage stays confined to its own entry.
    EXPECT_TRUE(store.get_asset("/index.html")) << name;
    // Served like a missing key: the fallback page.
    const auto response = trama::serve_asset(&store, "trama://localhost" + noise);
    // text/html shows that the fallback page answered, not noise.bin under its own type.
    EXPECT_EQ(response.mime_type, "text/html") << name;
  }
  // The intact stream still inflates, so the failures above come from the damage alone.
  EXPECT_TRUE(trama::inflate(whole));
}

// The generator was given --script /assets/app.js; the value is the file's SHA-256, worked out
// apart from trama (openssl dgst -sha256 -binary | base64).
TEST(AssetStore, TheScriptHashIsTheScriptsSha256ForEveryPage) {
  // /nope does not exist, yet it gets the same script hash: the hash applies to any page.
  for (const char* page : {"/index.html", "/about.html", "/nope"}) {
    const auto hashes = fixture_store().content_hashes_for(page);
    ASSERT_EQ(hashes.size(), 1u) << page;
    EXPECT_EQ(hashes[0].kind, trama::ContentHashKind::Script);
    EXPECT_EQ(hashes[0].value, "'sha256-E25rLk1iVep/2qryQlsZXcJRzKPlmRIPu6UucbhT0MY='");
  }
  // An empty table yields no hashes.
  EXPECT_TRUE(trama::AssetStore(trama::AssetTable{}).content_hashes_for("/index.html").empty());
}

// ---- serving

struct Request {
  const char* url;
  const char* served;  // the fixture file whose contents answer
  const char* mime;
};

TEST(ServeAsset, ResolvesRequestsWithTheirFallbacks) {
  // Every case answers 200, so only the body shows which file was chosen. For example, "/about"
  // tries "/about.html" first and finds it, while "/docs" misses "/docs.html" and then finds
  // "/docs/index.html". Query and fragment are cut at the first '?' or '#', whichever comes first.
  const std::vector<Request> cases{
      {"trama://localhost", "index.html", "text/html"},
      {"trama://localhost/", "index.html", "text/html"},
      {"trama://localhost?x=1", "index.html", "text/html"},
      {"trama://localhost/index.html?x=1#top", "index.html", "text/html"},
      {"trama://localhost/about.html#a?b", "about.html", "text/html"},
      // path + ".html", path + "/index.html", then "index.html"
      {"trama://localhost/about", "about.html", "text/html"},
      {"trama://localhost/docs", "docs/index.html", "text/html"},
      {"trama://localhost/docs/", "docs/index.html", "text/html"},
      {"trama://localhost/assets/", "index.html", "text/html"},
      {"trama://localhost/src/styles.css", "index.html", "text/html"},
      // keys are case-sensitive
      {"trama://localhost/About.html", "index.html", "text/html"},
      {"trama://localhost/INDEX.HTML", "index.html", "text/html"},
      // separators and dot parts
      {"trama://localhost//docs//guide.txt", "docs/guide.txt", "text/plain"},
      {"trama://localhost/./docs/./guide.txt", "docs/guide.txt", "text/plain"},
      {"trama://localhost/docs/../about.html", "index.html", "text/html"},
      {"trama://localhost/docs\\guide.txt", "index.html", "text/html"},
      // percent-encoded names; a malformed escape stands as it is
      {"trama://localhost/with%20space.txt", "with space.txt", "text/plain"},
      {"trama://localhost/caf%C3%A9.txt", "café.txt", "text/plain"},
      {"trama://localhost/100%25.txt", "100%.txt", "text/plain"},
      {"trama://localhost/100%.txt", "100%.txt", "text/plain"},
      {"trama://localhost/a%2Fb.txt", "a/b.txt", "text/plain"},
      {"trama://localhost/%61bout", "about.html", "text/html"},
      // MIME types by the served key's extension
      {"trama://localhost/assets/app.js", "assets/app.js", "text/javascript"},
      {"trama://localhost/data.bin", "data.bin", "application/octet-stream"},
      // another host is not this origin
      {"trama://localhostx/about.html", "index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto response = trama::serve_asset(&fixture_store(), c.url);
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(response.mime_type, c.mime) << c.url;
    // The expected body is read from disk, not from the store, so a wrong lookup cannot match by
    // accident.
    EXPECT_EQ(text(response.body), read_file(fs::path(FIXTURE_ASSETS_DIR) / c.served)) << c.url;
  }
}

TEST(ServeAsset, NoStoreOrNoCandidateIsStatus500) {
  // A null store answers 500.
  EXPECT_EQ(trama::serve_asset(nullptr, "trama://localhost/index.html").status, 500);
}

// Global because record is a plain function and needs somewhere to put the lines.
std::vector<std::string> logged;
void record(trama::LogLevel level, std::string_view line) {
  // Only debug lines are kept, the level at which fallback notes are logged.
  if (level == trama::LogLevel::Debug) logged.emplace_back(line);
}

TEST(ServeAsset, WritesADebugLineBeforeEachFallback) {
  logged.clear();
  // The previous logger is restored afterwards, so other tests keep their logging.
  const auto previous = trama::set_logger(record);
  // /assets/ is a folder with no index of its own, so it falls through all three candidates.
  trama::serve_asset(&fixture_store(), "trama://localhost/assets/");
  const auto after_folder = logged;
  logged.clear();
  trama::serve_asset(&fixture_store(), "trama://localhost/about.html");
  trama::set_logger(previous);

  // One line per fallback. Each names the normalized path "/assets" and the next candidate, ending
  // with index.html.
  ASSERT_EQ(after_folder.size(), 3u);
  const char* next[] = {"\"/assets.html\"", "\"/assets/index.html\"", "\"index.html\""};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(after_folder[i].find("\"/assets\""), std::string::npos) << after_folder[i];
    EXPECT_NE(after_folder[i].find(next[i]), std::string::npos) << after_folder[i];
  }
  // A direct hit writes no debug line.
  EXPECT_TRUE(logged.empty());
}

TEST(ServeAsset, KeysAndMimeTypes) {
  // Keys gain a leading slash, lose repeated slashes, "." parts and a trailing slash. ".." parts,
  // backslashes and "..." are kept as they stand, so "//a//b/" becomes "/a/b" while "a/../b"
  // becomes "/a/../b".
  const std::vector<std::pair<const char*, const char*>> keys{
      {"index.html", "/index.html"}, {"", "/"},           {"/", "/"},
      {"//a//b/", "/a/b"},           {"./a/.", "/a"},      {"a/../b", "/a/../b"},
      {"a\\b", "/a\\b"},             {"/a/.../b", "/a/.../b"},
  };
  for (const auto& [path, key] : keys) EXPECT_EQ(trama::asset_key(path), key) << path;

  // Extensions match regardless of case. No extension, a dot only in a folder name, a bare
  // trailing dot or an unknown extension all give application/octet-stream.
  const std::vector<std::pair<const char*, const char*>> types{
      {"/a.html", "text/html"},     {"/A.HTML", "text/html"},      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},       {"/a.svg", "image/svg+xml"},   {"/a.gif", "image/gif"},
      {"/a.png", "image/png"},      {"/a.json", "application/json"}, {"/a.woff", "font/woff"},
      {"/a.woff2", "font/woff2"},   {"/a.ttf", "font/ttf"},        {"/a.txt", "text/plain"},
      {"/a.ico", "image/vnd.microsoft.icon"}, {"/LICENSE", "application/octet-stream"},
      {"/a.b/c", "application/octet-stream"}, {"/a.", "application/octet-stream"},
      {"/a.exe", "application/octet-stream"},
  };
  for (const auto& [key, type] : types) EXPECT_EQ(trama::mime_type_for(key), type) << key;
}

// ---- percent coder

TEST(Percent, EncodesAllButUnreservedAndRoundTrips) {
  std::string every;
  // All 256 byte values, so the round trip covers control bytes and bytes above 127.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  const std::string encoded = trama::percent_encode(every);
  EXPECT_EQ(trama::percent_decode(encoded), every);
  // The output may hold only unreserved characters, '%' and uppercase hex digits.
  EXPECT_EQ(encoded.find_first_not_of(
                "%0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~"),
            std::string::npos);
  // é becomes its two UTF-8 bytes; '~' is unreserved and kept, while '/' and the space are
  // escaped.
  EXPECT_EQ(trama::percent_encode("a b/é~"), "a%20b%2F%C3%A9~");
}

TEST(Percent, DecodesEscapesAndLeavesMalformedOnesAsTheyStand) {
  // A '%' is decoded only when two hex digits of either case follow it. Otherwise it stays, and
  // decoding resumes at the next character, so "%%41" gives "%A". Decoding is a single pass, so
  // "%2541" gives "%41", not "A".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"%41%4a%4A", "AJJ"}, {"%", "%"},       {"%4", "%4"},     {"a%2", "a%2"},
      {"%zz", "%zz"},       {"%G1", "%G1"},   {"%%41", "%A"},   {"%41%", "A%"},
      {"100%", "100%"},     {"%2541", "%41"}, {"plain", "plain"}, {"%00", std::string(1, '\0')},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trama::percent_decode(in), out) << in;
}

// ---- generator

struct GeneratorRun {
  int status;
  std::string output;
};

GeneratorRun run_generator(const std::string& arguments) {
  // stderr is merged into the captured output, so error messages can be searched.
  const std::string command = std::string(TRAMA_ASSET_GEN) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  return {pclose(pipe), output};
}

TEST(AssetGenerator, RefusesMissingInputWithAClearErrorAndWritesNothing) {
  // The process id keeps concurrent runs from sharing a folder.
  const fs::path out = fs::temp_directory_path() / ("assets-gen-test-" + std::to_string(getpid()));
  fs::create_directories(out);
  const std::string target = (out / "assets.cpp").string();
  const std::string fixture = FIXTURE_ASSETS_DIR;
  // Each case gets one argument wrong: a missing input folder, a --first page that does not exist
  // or is given twice, a --script that does not exist, or an unknown option.
  const std::vector<std::pair<std::string, std::string>> cases{
      {(out / "no-such-dir").string() + " " + target + " ns::f", "is missing; build the page first"},
      {fixture + " " + target + " ns::f --first /nope.html", "--first /nope.html: no such file"},
      {fixture + " " + target + " ns::f --first /index.html --first /index.html", "given twice"},
      {fixture + " " + target + " ns::f --script /app.js", "--script /app.js: no such file"},
      {fixture + " " + target + " ns::f --bogus x", "unknown or incomplete option"},
  };
  for (const auto& [arguments, message] : cases) {
    const GeneratorRun run = run_generator(arguments);
    EXPECT_NE(run.status, 0) << arguments;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    // A failed run must leave no partial output file behind.
    EXPECT_FALSE(fs::exists(target)) << arguments;
  }
  // The same input gives the same source.
  const std::string again = (out / "again.cpp").string();
  // Two runs over the same folder must give byte-identical source, so the generated output is
  // reproducible.
  ASSERT_EQ(run_generator(fixture + " " + target + " ns::f").status, 0);
  ASSERT_EQ(run_generator(fixture + " " + again + " ns::f").status, 0);
  EXPECT_EQ(read_file(target), read_file(again));
  fs::remove_all(out);
}

}  // namespace
