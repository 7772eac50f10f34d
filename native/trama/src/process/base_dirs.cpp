#include "process/base_dirs.hpp"

#include <array>

namespace trama {
namespace {

constexpr std::array<BaseDirectory, 25> kTable{{
    {1, "Audio", "$AUDIO", "audio"},
    {2, "Cache", "$CACHE", "cache"},
    {3, "Config", "$CONFIG", "config"},
    {4, "Data", "$DATA", "data"},
    {5, "LocalData", "$LOCALDATA", "localdata"},
    {18, "Desktop", "$DESKTOP", "desktop"},
    {6, "Document", "$DOCUMENT", "document"},
    {7, "Download", "$DOWNLOAD", "download"},
    {19, "Executable", "$EXE", "exe"},
    {20, "Font", "$FONT", "font"},
    {21, "Home", "$HOME", "home"},
    {8, "Picture", "$PICTURE", "picture"},
    {9, "Public", "$PUBLIC", "public"},
    {22, "Runtime", "$RUNTIME", "runtime"},
    {23, "Template", "$TEMPLATE", "template"},
    {10, "Video", "$VIDEO", "video"},
    {11, "Resource", "$RESOURCE", "resource"},
    {0, "App", "$APP", "app"},
    {0, "Log", "$LOG", "log"},
    {12, "Temp", "$TEMP", "temp"},
    {13, "AppConfig", "$APPCONFIG", "appconfig"},
    {14, "AppData", "$APPDATA", "appdata"},
    {15, "AppLocalData", "$APPLOCALDATA", "applocaldata"},
    {16, "AppCache", "$APPCACHE", "appcache"},
    {17, "AppLog", "$APPLOG", "applog"},
}};

}  // namespace

std::span<const BaseDirectory> base_directories() { return kTable; }

const BaseDirectory* base_directory(int number) {
  if (number <= 0) return nullptr;
  for (const BaseDirectory& directory : kTable)
    if (directory.number == number) return &directory;
  return nullptr;
}

}  // namespace trama
