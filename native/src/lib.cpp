#include "lib.hpp"

#include "context/context.hpp"
#include "context/thread.hpp"
#include "states/states.hpp"
#include "trama/app.hpp"
#include "trama/gtk.hpp"
#include "trama/plugins.hpp"

namespace varneler_lib {

void run() {
  trama::Builder builder;
  builder.plugin(trama::plugins::dialog())
      .plugin(trama::plugins::upload())
      .plugin(trama::plugins::fs())
      .plugin(trama::plugins::shell())
      .invoke_handler(dispatch_app_command)
      .manage(states::states::GlobalAppState::new_());

  trama::AppContext context = build_context_on_own_thread(build_app_context);

  auto app = builder.build(std::move(context), trama::make_gtk_runtime())
                 .expect("error while running trama application");
  app.release()->run();
}

bool dispatch_app_command(trama::Invoke&) { return false; }

}  // namespace varneler_lib
