#pragma once
// The process: its entry under the guard of fatal stops, its arguments, its end, and the names
// under which threads appear in fatal reports.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trama {

// Runs the program's main function under the guard, recording the arguments. First gives every
// closed standard descriptor /dev/null and makes a write to a broken pipe fail with EPIPE rather
// than end the process. A FatalStop or any other exception that reaches the guard ends the
// process with exit code 101, after a fatal report for the latter; running out of memory
// (std::bad_alloc) aborts. Otherwise the process ends with 0.
[[noreturn]] void start(int argc, char** argv, void (*body)());

// The process's arguments as recorded by start().
const std::vector<std::string>& process_args();

// Ends the process with the code, flushing standard streams but running no destructor. Every
// scratch file still held is removed first.
[[noreturn]] void exit_process(int code);

// A file that the process makes under a name of its own and later renames or removes (a file's
// new contents, before they take the old ones' place). Should the process end while the file is
// still held, it is removed: in exit_process, and on SIGTERM or SIGINT, after which the process
// still ends by that signal as it would have without. (A signal that was ignored or handled by
// someone else when the first scratch file was made is left as it was.)
class ScratchFile {
 public:
  // Makes the file `name` in the open folder `dir` by calling `create`, which answers whether it
  // made it (false with errno set). nullopt when it did not.
  static std::optional<ScratchFile> make(int dir, const std::string& name,
                                         const std::function<bool()>& create);

  ScratchFile(ScratchFile&& other) noexcept;
  ScratchFile& operator=(ScratchFile&& other) noexcept;
  // Removes the file when it is still held.
  ~ScratchFile();

  // Calls `done`, which renames or removes the file, and lets go of it: from then on the process
  // leaves that name alone, whether `done` succeeded or not. Answers what `done` answered.
  bool settle(const std::function<bool()>& done);

 private:
  explicit ScratchFile(int slot) : slot_(slot) {}
  int slot_;
};

// The name under which the calling thread appears in fatal reports.
void set_thread_name(std::string name);
const std::string& thread_name();

}  // namespace trama
