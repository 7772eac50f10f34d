// Writes each fuzz target's seed inputs, the cases of the unit tests in the targets' input
// layout (see the targets), into <folder>/<target>/: `fuzz-seeds <folder>`.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Lays the fields out as fuzz::fields reads them, with a NUL between fields and none after the
// last, so the last field, often empty here, takes the rest; join({"a", "", "b"}) gives "a\0\0b".
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  // The "s literals matter: a plain "\0" is a C string of length zero and would add no separator.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\0"s : ""s) + parts[i];
  return out;
}

// Keys name the fuzz targets and their seed folders; fs_scope seeds keep "$R/", "$D/" and "$W/" as
// text for that target to expand.
const std::map<std::string, std::vector<std::string>>& seeds() {
  // The program's own index page, used as both the document and the webview address in the
  // page_call and admission seeds.
  const std::string page = "trama://localhost/index.html";
  // The leading byte of each glob, page_call and admission seed holds its target's flags as an
  // octal escape: for glob, bit 0 asks for path matching and bit 1 for ASCII case folding, so "\3"
  // sets both; for page_call, bit 0 marks the main frame and (flags >> 1) % 5 picks the body, so
  // "\1" has none, "\3" bytes, "\5" a sealed and "\7" an unsealed memory file, and "\11", nine, a
  // body not received; for admission, "\1" sends the window label as the bridge key and "\2" calls
  // from another frame.
  static const std::map<std::string, std::vector<std::string>> all{
      {"serve",
       {"trama://localhost/", "trama://localhost", "trama://localhost/index.html",
        "trama://localhost/index.html?x=1#top", "trama://localhost/docs", "trama://localhost/docs/",
        "trama://localhost/About.html", "trama://localhost//docs//guide.txt",
        "trama://localhost/./docs/./guide.txt", "trama://localhost/docs/../about.html",
        "trama://localhost/docs\\guide.txt", "trama://localhost/with%20space.txt",
        "trama://localhost/caf%C3%A9.txt", "trama://localhost/100%25.txt", "trama://localhost/100%.txt",
        "trama://localhost/a%2Fb.txt", "trama://localhost/%61bout", "trama://localhost/assets/",
        "trama://localhostx/about.html", "/splashscreen.html", "/pendrel.svg", "/ostrelle.gif",
        "/assets/index-D11C8K8p.js", "/assets/index-CGE9XA-J.css", "/fontawesome/"}},
      {"percent", {"", "%", "%4", "%41", "%zz", "a%2Fb", "caf%C3%A9", "100%25", "%%41", "%4%41", "with space"}},
      {"glob",
       {"\0main\0main"s, "\0main\0Main"s, "\2main\0MAIN"s, "\0*a*b\0xxaxxb"s, "\0a**b\0a/x/b"s,
        "\0m?in\0main"s, "\0?\0\xc3\xa9"s, "\0[!abc]x\0dx"s, "\0[a-c]\0b"s, "\0[]]\0]"s,
        "\0[!]a]\0b"s, "\0[a-]\0-"s, "\2[A-C]\0b"s, "\0[\xc3\xa9]\0\xc3\xa9"s, "\1$R/*\0$R/a"s,
        "\1$R/?\0$R//"s, "\1$R/**\0$R/a/b/c"s, "\1**/x.txt\0a/b/x.txt"s, "\1a/**/b\0a/x/y/b"s,
        "\1**\0a/b"s, "\3/Res/**\0/res/DATA.json"s, "\3/r\xc3\xa9s\0/R\xc3\x89S"s, "\0[abc\0a"s,
        "\0[z-a]\0a"s, "\1a**\0a"s, "\1a/**b\0a/b"s, "\1**/**\0a/b"s, "\1a/**/**/b\0a/b"s}},
      {"fs_scope",
       {"$R/tobrin_by_gene.json", "$R/", "$R", "$R/../etc/passwd", "$R/a/./b", "$D/exports/x.tsv",
        "$D", "$W/cookies", "$W", "$D/webview2", "/home/user/table.tsv\0/home/user/table.tsv"s,
        "/home/user/table.tsv2\0/home/user/table.tsv"s, "$W/x\0$W/x"s, "/tmp/a\0/tmp/b\0/tmp/a"s,
        "relative/path", "$R/\xff\xfe"}},
      {"page_call",
       {"\1"s + join({"plugin:fs|read_text_file", "k", page, page, R"({"path":"/res/a.json"})", "{}", ""}),
        "\1"s + join({"close_splashscreen", "k", page, page, "", R"({"content-type":"a"})", ""}),
        "\1"s + join({"plugin:fs|write_text_file", "k", page, page, "", R"({"path":"x","n":1})", ""}),
        "\3"s + join({"plugin:fs|write_text_file", "k", page, page, "", "{}", "bytes\0raw"s}),
        "\5"s + join({"plugin:fs|write_text_file", "k", page, page, "", "{}", "sealed body"}),
        "\7"s + join({"plugin:fs|write_text_file", "k", page, page, "", "{}", "open body"}),
        "\11"s + join({"plugin:fs|write_text_file", "k", page, page, "", "{}", "no descriptor"}),
        "\0"s + join({"x", "k", "about:blank", page, "{", "[", ""}),
        "\1"s + join({"x", "k", page, page, "[[[[[[[[[[1]]]]]]]]]]", R"({"a":[1],"b":null})", ""}),
        "\1"s + join({"x", "k", page, page, "\"\xff\"", "{\"\xff\":\"\xfe\"}", ""})}},
      {"admission",
       {"\0"s + join({"plugin:fs|read_text_file", "main", "main", page, page}),
        "\0"s + join({"plugin:fs|write_text_file", "main", "main", page, page}),
        "\0"s + join({"plugin:dialog|save", "main", "main", page, page}),
        "\0"s + join({"plugin:shell|open", "main", "main", page, page}),
        "\0"s + join({"plugin:shell|execute", "main", "main", page, page}),
        "\0"s + join({"plugin:upload|upload", "main", "main", page, page}),
        "\0"s + join({"plugin:app|name", "main", "main", "trama://localhost", "trama://localhost/"}),
        "\0"s + join({"plugin:path|resolve_directory", "Main", "main", page, page}),
        "\0"s + join({"plugin:fs|read_text_file", "main", "main", "https://example.org/", page}),
        "\0"s + join({"plugin:fs|read_text_file", "main", "main", "trama://localhost.example.org/", page}),
        "\2"s + join({"plugin:fs|read_text_file", "main", "main", "about:blank", page}),
        "\0"s + join({"plugin:__TRAMA_CHANNEL__|fetch", "tools", "tools", "https://example.org/", page}),
        "\0"s + join({"close_splashscreen", "main", "main", page, page}),
        "\1"s + join({"plugin:fs|read_text_file", "0123456789abcdef", "main", page, page})}},
  };
  // Built once, on the first call; page is copied into the map then, so the static entries outlive
  // it.
  return all;
}

}  // namespace

// Returns 2 on wrong usage and 0 otherwise; a folder that cannot be created throws from
// std::filesystem, and the exception ends the program.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz-seeds <folder>\n";
    return 2;
  }
  // One folder per target under the given folder, created with any missing parents; an existing
  // folder is reused and seed files of the same name are replaced.
  for (const auto& [target, inputs] : seeds()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target;
    std::filesystem::create_directories(folder);
    // Files are named seed-0, seed-1 and so on in list order, and are written in binary mode so
    // that NUL and other raw bytes pass through unchanged.
    for (std::size_t i = 0; i < inputs.size(); ++i)
      std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << inputs[i];
  }
  return 0;
}
