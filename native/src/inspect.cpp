// Prints the whole application context as JSON on standard output, in the record's own order.
#include <iostream>

#include "context/context.hpp"

namespace {

nlohmann::ordered_json package_json(const trama::PackageDetails& p) {
  return {{"name", p.name},
          {"version",
           {{"major", p.version.major},
            {"minor", p.version.minor},
            {"patch", p.version.patch},
            {"pre", p.version.pre},
            {"build", p.version.build},
            {"text", p.version.to_string()}}},
          {"authors", p.authors},
          {"description", p.description},
          {"package_name", p.package_name}};
}

}  // namespace

int main() {
  const trama::AppContext context = varneler_lib::build_app_context();
  nlohmann::ordered_json out;
  out["configuration"] = trama::config_to_json(context.configuration);
  out["package"] = package_json(context.package);
  out["application_icon"] = nullptr;
  if (context.window_icon)
    out["window_icon"] = {{"width", context.window_icon->width},
                          {"height", context.window_icon->height},
                          {"bytes", context.window_icon->rgba.size()}};
  else
    out["window_icon"] = nullptr;
  out["plugin_page_scripts"] = nullptr;
  std::cout << out.dump(2) << "\n";
  return 0;
}
