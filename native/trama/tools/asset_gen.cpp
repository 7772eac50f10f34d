// Turns the page's build output into C++: every file compressed as one Brotli stream, the
// perfect-hash index over their keys and the content hash of the entry script, as constant
// tables behind one function that returns the store's table.
//
// usage: trama-asset-gen <folder> <output.cpp> <function name> [--first KEY]... [--script KEY]
//   --first KEY   stores KEY before the rest, in the order given; the rest follow sorted by key
//   --script KEY  adds the script hash of KEY's contents to the global content hashes
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_index.hpp"
#include "cpp_emit.hpp"
#include "generator_io.hpp"
#include "trama/assets.hpp"

namespace fs = std::filesystem;

namespace {

using trama::Error;
using trama::fail;
using trama::Result;

struct File {
  std::string key;
  std::string contents;
  std::string compressed;
};

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return fail("cannot read " + path.string());
  return text.str();
}

Result<std::string> compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return fail("brotli compression failed");
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& contents) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(contents.data()),
                    static_cast<gssize>(contents.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return source;
}

struct Index {
  std::uint64_t seed = 0;
  std::vector<trama::Displacement> displacements;
  std::vector<std::uint32_t> slots;
};

// Hash and displace: buckets of keys, largest first, each given the first displacement pair
// that puts all its keys on free slots. A seed for which some bucket finds none is replaced by
// the next of a fixed sequence, so the same keys always give the same index.
Result<Index> build_index(const std::vector<File>& files) {
  const std::uint32_t n = static_cast<std::uint32_t>(files.size());
  Index index;
  if (n == 0) return index;
  const std::uint32_t bucket_count = (n + 3) / 4;
  std::uint64_t seed = 0x7472616d61617373ULL;
  for (int attempt = 0; attempt < 1000; ++attempt, seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) {
    std::vector<trama::KeyHash> hashes;
    for (const File& f : files) hashes.push_back(trama::hash_key(f.key, seed));
    std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
    for (std::uint32_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<std::uint32_t> order(bucket_count);
    for (std::uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return buckets[a].size() > buckets[b].size();
    });

    std::vector<trama::Displacement> displacements(bucket_count, {0, 0});
    std::vector<std::int64_t> slots(n, -1);
    bool placed_all = true;
    for (std::uint32_t b : order) {
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::uint32_t> taken;
          for (std::uint32_t key : buckets[b]) {
            const std::uint32_t slot = trama::displaced_slot(hashes[key], {d1, d2}, n);
            if (slots[slot] >= 0 || std::find(taken.begin(), taken.end(), slot) != taken.end())
              break;
            taken.push_back(slot);
          }
          if (taken.size() != buckets[b].size()) continue;
          for (std::size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = buckets[b][k];
          displacements[b] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (!placed_all) continue;
    index.seed = seed;
    index.displacements = displacements;
    for (std::int64_t s : slots) index.slots.push_back(static_cast<std::uint32_t>(s));
    return index;
  }
  return fail("no perfect hash found for the keys");
}

using trama::emit::cpp_string;
using trama::emit::cpp_view;

std::string generate(const std::vector<File>& files, const Index& index,
                     const std::vector<std::string>& hashes, const std::string& function) {
  const auto [ns, name] = trama::emit::split_qualified(function);

  std::ostringstream out;
  out << "// Generated from the page's build output; do not edit.\n"
      << "#include \"trama/assets.hpp\"\n\n";
  if (!ns.empty()) out << "namespace " << ns << " {\n";
  out << "namespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    out << "// " << files[i].key << ": " << files[i].compressed.size() << " of "
        << files[i].contents.size() << " bytes\n"
        << "constexpr std::uint8_t kAsset" << i << "[" << files[i].compressed.size() + 1
        << "] =\n    " << cpp_string(files[i].compressed, 96) << ";\n\n";
  if (!files.empty()) {
    out << "constexpr trama::AssetEntry kEntries[] = {\n";
    for (std::size_t i = 0; i < files.size(); ++i)
      out << "    {" << cpp_view(files[i].key) << ", {kAsset" << i << ", "
          << files[i].compressed.size() << "}},\n";
    out << "};\n\nconstexpr trama::Displacement kDisplacements[] = {\n";
    for (const auto& d : index.displacements) out << "    {" << d.d1 << ", " << d.d2 << "},\n";
    out << "};\n\nconstexpr std::uint32_t kSlots[] = {";
    for (std::size_t i = 0; i < index.slots.size(); ++i) out << (i ? ", " : "") << index.slots[i];
    out << "};\n\n";
  }
  if (!hashes.empty()) {
    out << "constexpr trama::ContentHash kGlobalHashes[] = {\n";
    for (const auto& h : hashes)
      out << "    {trama::ContentHashKind::Script, " << cpp_view(h) << "},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
      << "const trama::AssetTable& " << name << "() {\n"
      << "  static constexpr trama::AssetTable kTable{\n"
      << "      0x" << std::hex << index.seed << std::dec << "ULL,\n"
      << "      " << (files.empty() ? "{}" : "kDisplacements") << ",\n"
      << "      " << (files.empty() ? "{}" : "kSlots") << ",\n"
      << "      " << (files.empty() ? "{}" : "kEntries") << ",\n"
      << "      " << (hashes.empty() ? "{}" : "kGlobalHashes") << ",\n"
      << "      {},\n"
      << "  };\n"
      << "  return kTable;\n"
      << "}\n";
  if (!ns.empty()) out << "\n}  // namespace " << ns << "\n";
  return out.str();
}

// The files of the folder, FIRST keys first in their order and the rest by key, compressed.
Result<std::vector<File>> collect(const fs::path& folder, const std::vector<std::string>& first,
                                  std::map<std::string, File>& by_key) {
  std::error_code error;
  if (!fs::is_directory(folder, error))
    return fail("the page's build output " + folder.string() + " is missing; build the page first");
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(item.path(), folder).generic_string();
    auto contents = read_file(item.path());
    if (!contents) return contents.error();
    by_key[key] = File{key, std::move(contents.value()), {}};
  }

  std::vector<File> files;
  std::set<std::string> placed;
  for (const std::string& key : first) {
    auto it = by_key.find(key);
    if (it == by_key.end()) return fail("--first " + key + ": no such file in " + folder.string());
    if (!placed.insert(key).second) return fail("--first " + key + " is given twice");
    files.push_back(it->second);
  }
  for (const auto& [key, file] : by_key)
    if (!placed.count(key)) files.push_back(file);

  std::vector<std::future<Result<std::string>>> compressed;
  for (const File& f : files)
    compressed.push_back(std::async(std::launch::async, compress, std::cref(f.contents)));
  std::optional<Error> failed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto bytes = compressed[i].get();  // every task is waited for, failed or not
    if (!bytes) failed = bytes.error();
    else files[i].compressed = std::move(bytes.value());
  }
  if (failed) return *failed;
  return files;
}

Result<void> run(const std::vector<std::string>& args) {
  const fs::path folder = args[0];
  const fs::path output = args[1];
  const std::string function = args[2];
  std::vector<std::string> first;
  std::vector<std::string> scripts;
  for (std::size_t i = 3; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (i + 1 >= args.size() || (option != "--first" && option != "--script"))
      return fail("unknown or incomplete option: " + option);
    (option == "--first" ? first : scripts).push_back(args[i + 1]);
  }

  std::map<std::string, File> by_key;  // sorted by the key's bytes
  auto files = collect(folder, first, by_key);
  if (!files) return files.error();

  std::vector<std::string> hashes;
  for (const std::string& key : scripts) {
    auto it = by_key.find(key);
    if (it == by_key.end()) return fail("--script " + key + ": no such file in " + folder.string());
    hashes.push_back(script_hash(it->second.contents));
  }

  auto index = build_index(files.value());
  if (!index) return index.error();
  return trama::generator::write_whole_file(
      output.string(), generate(files.value(), index.value(), hashes, function));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: trama-asset-gen <folder> <output.cpp> <function name> [--first KEY]... "
                 "[--script KEY]\n";
    return 2;
  }
  try {
    if (auto done = run(std::vector<std::string>(argv + 1, argv + argc)); !done) {
      std::cerr << "trama-asset-gen: " << done.error().message << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "trama-asset-gen: " << e.what() << "\n";
  }
  return 1;
}
