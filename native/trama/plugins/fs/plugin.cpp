// The file-system plugin: reading and writing the files of the file-system scope.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "access/utf8.hpp"
#include "bridge/command_args.hpp"
#include "trama/app.hpp"
#include "assets/percent.hpp"
#include "trama/plugins.hpp"
#include "trama/process.hpp"

namespace trama::plugins {
namespace {

std::string system_error_text(int error) { return std::generic_category().message(error); }

Error open_error(const std::string& path, int error) {
  return fail("failed to open file at path: " + path + " with error: " + system_error_text(error));
}
Error read_error(const std::string& path, int error) {
  return fail("failed to read file as text at path: " + path +
              " with error: " + system_error_text(error));
}
Error write_error(const std::string& path, int error) {
  return fail("failed to write bytes to file at path: " + path +
              " with error: " + system_error_text(error));
}
Error forbidden(const std::string& path) { return fail("forbidden path: " + path); }

// A text that parses as an address with a scheme longer than one character is a file address
// or refused; anything else is a path (so "C:/x" is a path).
Result<std::string> file_path_of(std::string_view text) {
  std::size_t n = 0;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!text.empty() && alpha(text[0])) {
    n = 1;
    while (n < text.size() && (alpha(text[n]) || (text[n] >= '0' && text[n] <= '9') ||
                               text[n] == '+' || text[n] == '-' || text[n] == '.'))
      ++n;
  }
  if (n < 2 || n >= text.size() || text[n] != ':') return std::string(text);

  std::string scheme(text.substr(0, n));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file") return fail("URL is not a valid path");
  std::string_view rest = text.substr(n + 1);
  if (const auto cut = rest.find_first_of("?#"); cut != std::string_view::npos)
    rest = rest.substr(0, cut);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return fail("URL is not a valid path");
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  if (!rest.starts_with('/')) return fail("URL is not a valid path");
  return percent_decode(rest);
}

Result<std::string> checked_path(std::string_view text, std::optional<int> base_dir, const App& app) {
  auto path = file_path_of(text);
  if (!path) return path.error();
  // The system's calls would stop at the NUL byte and take the path for a shorter one.
  if (path.value().find('\0') != std::string::npos) return open_error(path.value(), EINVAL);
  if (has_parent_component(path.value()))
    return fail("Unsafe PathBuf: cannot traverse directory, rewrite the path without the use of `../`");
  if (base_dir && !path.value().starts_with('/')) {
    auto base = base_directory_path(*base_dir, app.directories(), app.context().configuration.identifier);
    if (!base) return fail("unknown path");
    return path.value().empty() ? *base : *base + "/" + path.value();
  }
  return path;
}

// What follows the last name of the path when that is only "/" and "." parts ("/", "/.", "/./"):
// such a path names a folder, which its canonical form no longer shows.
std::string folder_suffix(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0) {
    if (path[end - 1] == '/')
      --end;
    else if (path[end - 1] == '.' && (end == 1 || path[end - 2] == '/'))
      --end;
    else
      break;
  }
  if (end == path.size()) return {};
  return (path[end] == '/' ? "" : "/") + std::string(path.substr(end));
}

// Whether the descriptor names a path of the scope.
bool descriptor_allowed(int fd, const Invoke& invoke, FsAccess access, std::string_view below = {}) {
  auto named = descriptor_path(fd);
  if (!named) return false;
  std::string path = *named;
  if (!below.empty()) path = (path == "/" ? "" : path) + "/" + std::string(below);
  return invoke.app->fs_scope().allows(path, invoke.admitting, access);
}

// An open regular file and the path as the page named it.
struct OpenedFile {
  UniqueFd fd;
  std::string path;
};

Result<OpenedFile> read_text_file(const Invoke& invoke) {
  auto text = string_arg(invoke, "path");
  if (!text) return text.error();
  auto path = checked_path(text.value(), base_dir_option(options_arg(invoke)), *invoke.app);
  if (!path) return path.error();
  const std::string canonical = canonical_path(path.value());
  if (!invoke.app->fs_scope().allows(canonical, invoke.admitting)) return forbidden(path.value());

  // Not blocking on a named pipe: only regular files are read.
  const std::string opened = canonical + folder_suffix(path.value());
  UniqueFd fd(::open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return open_error(path.value(), errno);
  // What was opened, not what was checked: a path swapped for a link in between is refused.
  if (!descriptor_allowed(fd.get(), invoke, FsAccess::read)) return forbidden(path.value());
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return read_error(path.value(), errno);
  if (S_ISDIR(st.st_mode)) return read_error(path.value(), EISDIR);
  if (!S_ISREG(st.st_mode))
    return fail("failed to read file as text at path: " + path.value() +
                " with error: not a regular file");
  return OpenedFile{std::move(fd), path.value()};
}

Result<void> write_all(int fd, const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return write_error(path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A short name, so that a file of the longest name the file system takes can be replaced.
std::string temporary_name() {
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = ".trama-";
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out + ".tmp";
}

Error not_regular(const std::string& path) {
  return fail("failed to open file at path: " + path + " with error: not a regular file");
}

// Opens `name` in `dir` with the options, never waiting on the target, and writes the bytes into
// it as they come: what the file held before is gone once it is opened.
Result<void> write_in_place(const Invoke& invoke, int dir, const std::string& name,
                            const FileWriteOptions& options, const std::vector<std::uint8_t>& bytes,
                            const std::string& path) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (options.create_new)
    flags |= O_CREAT | O_EXCL;
  else if (options.create)
    flags |= O_CREAT;
  flags |= options.append ? O_APPEND : O_TRUNC;
  UniqueFd fd(::openat(dir, name.c_str(), flags, options.mode.value_or(0666)));
  if (!fd) return open_error(path, errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return open_error(path, errno);
  if (!S_ISREG(st.st_mode)) return not_regular(path);
  if (!descriptor_allowed(fd.get(), invoke, FsAccess::write)) return forbidden(path);
  if (auto written = write_all(fd.get(), bytes, path); !written) return written;
  if (::close(fd.release()) != 0) return write_error(path, errno);
  return {};
}

// The outcome of replacing a file as a whole: done, failed (the old file as it was), or not
// possible here (no new file can be made in the folder, or none can take the old one's place).
struct Replaced {
  std::optional<Error> error;
  bool impossible = false;
};
constexpr auto impossible = [] { return Replaced{std::nullopt, true}; };

// Replaces the file's contents as a whole: the bytes go to a new file in the same folder, which
// takes the place of the old one only once every byte is written and flushed. The new file has no
// name until then where the file system allows, so that nothing is left of it should the process
// be killed; elsewhere its name is removed on every end of the process that can be seen.
Replaced replace_file(int dir, const std::string& name, const std::optional<struct stat>& old,
                      const FileWriteOptions& options, const std::vector<std::uint8_t>& bytes,
                      const std::string& path) {
  const mode_t mode = old ? (old->st_mode & 0777) : options.mode.value_or(0666);
  const std::string temporary = temporary_name();
  std::optional<ScratchFile> named;
  UniqueFd fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (!fd) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return impossible();
    named = ScratchFile::make(dir, temporary, [&] {
      fd = UniqueFd(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      return static_cast<bool>(fd);
    });
    if (!named) return impossible();
  }
  const auto failed = [](Error error) { return Replaced{std::move(error), false}; };
  if (auto written = write_all(fd.get(), bytes, path); !written) return failed(written.error());
  // The mode given at creation passed through the umask; an existing file keeps its own bits.
  if (old && ::fchmod(fd.get(), old->st_mode & 0777) != 0) return failed(write_error(path, errno));
  if (::fsync(fd.get()) != 0) return failed(write_error(path, errno));
  if (!named) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    named = ScratchFile::make(dir, temporary, [&] {
      return ::linkat(AT_FDCWD, self.c_str(), dir, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (!named) return impossible();
  }
  if (::close(fd.release()) != 0) return failed(write_error(path, errno));
  const bool moved = named->settle([&] {
    if (::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0) return true;
    ::unlinkat(dir, temporary.c_str(), 0);
    return false;
  });
  if (!moved) return impossible();
  ::fsync(dir);  // the new name on disk too; the data is safe either way
  return {};
}

Result<void> write_text_file(const Invoke& invoke) {
  std::vector<std::uint8_t> listed;
  if (!invoke.body) {
    if (!invoke.args.is_array()) return fail("unexpected invoke body");
    for (const auto& b : invoke.args) {
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
        return fail("unexpected invoke body");
      listed.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
  }
  const std::vector<std::uint8_t>& bytes = invoke.body ? *invoke.body : listed;
  auto header = invoke.headers.find("path");
  if (header == invoke.headers.end()) return fail("missing file path");
  const std::string text = percent_decode(header->second);
  if (!valid_utf8(text)) return fail("path is not a valid UTF-8");
  const FileWriteOptions options = file_write_options(invoke);
  auto checked = checked_path(text, options.base_dir, *invoke.app);
  if (!checked) return checked.error();
  const std::string& path = checked.value();
  const std::string canonical = canonical_path(path);
  FsScope& scope = invoke.app->fs_scope();
  if (!scope.allows(canonical, invoke.admitting, FsAccess::write)) return forbidden(path);

  const auto slash = canonical.rfind('/');
  const std::string folder = slash == 0 ? "/" : canonical.substr(0, slash);
  const std::string name = canonical.substr(slash + 1);
  if (name.empty()) return open_error(path, EISDIR);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (!dir) return open_error(path, errno);
  // Judge the folder that was opened, not the one that was checked.
  if (!descriptor_allowed(dir.get(), invoke, FsAccess::write, name)) return forbidden(path);
  // A path that names a folder ("table.csv/."): the system's own answer.
  if (const std::string suffix = folder_suffix(path); !suffix.empty())
    return write_in_place(invoke, dir.get(), name + suffix, options, bytes, path);

  std::optional<struct stat> old;
  if (struct stat st{}; ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    old = st;
  else if (errno != ENOENT)
    return open_error(path, errno);
  if (old && S_ISLNK(old->st_mode)) return forbidden(path);  // swapped in after the check
  if (old && S_ISDIR(old->st_mode)) return open_error(path, EISDIR);
  if (old && !S_ISREG(old->st_mode)) return not_regular(path);

  if (!options.append && !options.create_new) {
    if (!old && !options.create) return open_error(path, ENOENT);
    if (old && ::faccessat(dir.get(), name.c_str(), W_OK, AT_EACCESS) != 0)
      return open_error(path, errno);
    Replaced replaced = replace_file(dir.get(), name, old, options, bytes, path);
    if (replaced.error) return *replaced.error;
    if (!replaced.impossible) return {};
    // A folder that takes no new file, a file mounted into place: written over where it is.
  }
  return write_in_place(invoke, dir.get(), name, options, bytes, path);
}

class FsPlugin final : public Plugin {
 public:
  FsPlugin() : Plugin("fs") {
    commands()
        .worker("read_text_file",
                [](const Invoke& call) -> Result<Reply> {
                  auto file = read_text_file(call);
                  if (!file) return file.error();
                  return Reply::file_of(std::move(file.value().fd), std::move(file.value().path));
                })
        .worker("write_text_file", [](const Invoke& call) -> Result<Reply> {
          if (auto written = write_text_file(call); !written) return written.error();
          return Reply::json_value(nullptr);
        });
  }
};

}  // namespace

std::unique_ptr<Plugin> fs() { return std::make_unique<FsPlugin>(); }

}  // namespace trama::plugins
