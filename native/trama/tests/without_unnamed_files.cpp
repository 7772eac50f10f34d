// without-unnamed-files COMMAND [ARGUMENT...]: runs the command as on file systems that have no
// unnamed files (O_TMPFILE), for the end-to-end tests of writes there.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "unnamed_files.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: without-unnamed-files COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  if (!unnamed_files::refuse()) {
    std::fprintf(stderr, "without-unnamed-files: cannot filter system calls: %s\n", std::strerror(errno));
    return 1;
  }
  ::execvp(argv[1], argv + 1);
  std::fprintf(stderr, "without-unnamed-files: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
