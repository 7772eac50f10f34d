#pragma once
// The whole application context as JSON, in the record's own order: what pendrel-inspect prints.
#include <nlohmann/json.hpp>

#include "trama/context.hpp"

namespace varneler_lib {

nlohmann::ordered_json context_json(const trama::AppContext& context);

}  // namespace varneler_lib
