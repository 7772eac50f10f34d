#include "context/context.hpp"

#include <memory>

#include "context/generated.hpp"

namespace varneler_lib {

trama::AppContext build_app_context() {
  trama::AppContext context;
  context.configuration = generated::configuration();
  context.asset_store = std::make_unique<trama::AssetStore>(generated::asset_table());
  context.package = trama::PackageDetails{
      .name = "Pendrel",
      .version = trama::parse_semver("0.1.0").expect("called `Result::unwrap()` on an `Err` value"),
      .authors = "you",
      .description = "Looks up measured RNA expression of genes across cell lines",
      .package_name = "varneler",
  };
  context.window_icon = trama::Icon{generated::window_icon_rgba(), 32, 32};
  return context;
}

}  // namespace varneler_lib
