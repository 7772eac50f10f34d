/*
 * Creates the program's managed state. Before that it announces itself on standard output through
 * a raw write loop that survives interruptions and partial writes.
 */
#include "states/states.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "trama/error.hpp"

namespace varneler_lib::states::states {
namespace {

// Writes the line to standard output; a missing standard output is no failure.
void print_line(std::string_view line) {
  std::string text = std::string(line) + "\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // EINTR retries and EBADF gives up quietly. Any other error ends the program through
      // trama::fatal.
      if (errno == EBADF) return;
      trama::fatal(std::string("failed printing to stdout: ") + std::strerror(errno));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

GlobalAppState GlobalAppState::new_() {
  print_line("Setting Global State");
  // Both paths are relative, so they resolve against the process's working directory.
  return GlobalAppState{"./assets/tobrin_by_gene.json", "./assets/tobrin_by_cell.json"};
}

}  // namespace varneler_lib::states::states
