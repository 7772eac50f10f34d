/*
 * Holds the single table of base directories and finds an entry by number. Rows are in listing
 * order, not number order: the enum gives Desktop the number 18, yet it is the sixth row. So a
 * number must be looked up through base_directory and never used as an index into the table.
 */
#include "process/base_dirs.hpp"

#include <array>

namespace trama {
namespace {

// There are 25 rows: the 23 numbered directories plus $APP and $LOG, whose number 0 keeps
// base_directory from finding them. A new BaseDir needs a row here and a larger array size.
constexpr std::array<BaseDirectory, 25> kTable{{
    {number_of(BaseDir::Audio), "Audio", "$AUDIO", "audio"},
    {number_of(BaseDir::Cache), "Cache", "$CACHE", "cache"},
    {number_of(BaseDir::Config), "Config", "$CONFIG", "config"},
    {number_of(BaseDir::Data), "Data", "$DATA", "data"},
    {number_of(BaseDir::LocalData), "LocalData", "$LOCALDATA", "localdata"},
    {number_of(BaseDir::Desktop), "Desktop", "$DESKTOP", "desktop"},
    {number_of(BaseDir::Document), "Document", "$DOCUMENT", "document"},
    {number_of(BaseDir::Download), "Download", "$DOWNLOAD", "download"},
    {number_of(BaseDir::Executable), "Executable", "$EXE", "exe"},
    {number_of(BaseDir::Font), "Font", "$FONT", "font"},
    {number_of(BaseDir::Home), "Home", "$HOME", "home"},
    {number_of(BaseDir::Picture), "Picture", "$PICTURE", "picture"},
    {number_of(BaseDir::Public), "Public", "$PUBLIC", "public"},
    {number_of(BaseDir::Runtime), "Runtime", "$RUNTIME", "runtime"},
    {number_of(BaseDir::Template), "Template", "$TEMPLATE", "template"},
    {number_of(BaseDir::Video), "Video", "$VIDEO", "video"},
    {number_of(BaseDir::Resource), "Resource", "$RESOURCE", "resource"},
    {0, "App", "$APP", "app"},
    {0, "Log", "$LOG", "log"},
    {number_of(BaseDir::Temp), "Temp", "$TEMP", "temp"},
    {number_of(BaseDir::AppConfig), "AppConfig", "$APPCONFIG", "appconfig"},
    {number_of(BaseDir::AppData), "AppData", "$APPDATA", "appdata"},
    {number_of(BaseDir::AppLocalData), "AppLocalData", "$APPLOCALDATA", "applocaldata"},
    {number_of(BaseDir::AppCache), "AppCache", "$APPCACHE", "appcache"},
    {number_of(BaseDir::AppLog), "AppLog", "$APPLOG", "applog"},
}};

}  // namespace

std::span<const BaseDirectory> base_directories() { return kTable; }

const BaseDirectory* base_directory(int number) {
  // Two rows share 0, so 0 must match neither of them; negative numbers name nothing.
  if (number <= 0) return nullptr;
  // A linear scan over the 25 rows; for example, 18 finds the Desktop row.
  for (const BaseDirectory& directory : kTable)
    if (directory.number == number) return &directory;
  return nullptr;
}

}  // namespace trama
