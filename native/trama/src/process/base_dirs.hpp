#pragma once
// The system base directories: the number the path plugin gives each one, its name, the variable
// that stands for it at the start of a scope pattern, and the word that names it in permission
// identifiers. The one list of them; the manifests, the file-system scope and the path plugin
// all read it.
#include <span>
#include <string_view>

namespace trama {

// The numbers the path plugin gives the base directories, 1 to kLastBaseDir.
enum class BaseDir : int {
  Audio = 1, Cache, Config, Data, LocalData, Document, Download, Picture, Public, Video, Resource,
  Temp, AppConfig, AppData, AppLocalData, AppCache, AppLog, Desktop, Executable, Font, Home,
  Runtime, Template,
};
inline constexpr int kLastBaseDir = static_cast<int>(BaseDir::Template);
constexpr int number_of(BaseDir directory) { return static_cast<int>(directory); }

struct BaseDirectory {
  int number;                 // 1..kLastBaseDir; 0 for the two variables that name no directory of their own
  std::string_view name;      // "Resource"
  std::string_view variable;  // "$RESOURCE"
  std::string_view word;      // "resource"
};

// Every entry, in the order in which scope descriptions list the variables ("`$AUDIO`, `$CACHE`,
// …, `$APPLOG`."): the 23 numbered directories and the two older variables `$APP` (the
// application folders) and `$LOG`, which carry the number 0.
std::span<const BaseDirectory> base_directories();

// The directory of that number, or null when none has it (0 included).
const BaseDirectory* base_directory(int number);

}  // namespace trama
