#pragma once
// The program's one managed state: the relative paths of the two main data files.
#include <string>

namespace varneler_lib::states::states {

struct GlobalAppState {
  std::string by_gene_db_path;
  std::string by_cell_db_path;

  // Announces itself on standard output, then holds the two paths.
  static GlobalAppState new_();
};

}  // namespace varneler_lib::states::states
