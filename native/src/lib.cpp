/*
 * Assembles the program on trama. builder() registers four plugins, the one command handler and
 * the global state. run builds the context on a separate thread, binds it to the runtime and
 * enters the event loop.
 */
#include "lib.hpp"

#include "context/context.hpp"
#include "context/thread.hpp"
#include "states/states.hpp"
#include "trama/plugins.hpp"

namespace varneler_lib {

trama::Builder builder() {
  trama::Builder builder;
  // GlobalAppState::new_ runs at this point, so its standard-output line is printed every time
  // builder() is called, tests included.
  builder.plugin(trama::plugins::dialog())
      .plugin(trama::plugins::upload())
      .plugin(trama::plugins::fs())
      .plugin(trama::plugins::shell())
      .invoke_handler(dispatch_app_command)
      .manage(states::states::GlobalAppState::new_());
  return builder;
}

void run(std::unique_ptr<trama::Runtime> runtime) {
  trama::Builder app_builder = builder();

  trama::AppContext context = build_context_on_own_thread(build_app_context);

  auto app = app_builder.build(std::move(context), std::move(runtime))
                 .expect("error while running trama application");
  // Ownership is released because run never returns, so the App lives until the process ends.
  app.release()->run();
}

bool dispatch_app_command(trama::Invoke& invoke) {
  // Only an exact, case-sensitive match is taken. Returning false leaves the key to the router,
  // which answers "not found".
  if (invoke.command != "close_splashscreen") return false;
  close_splashscreen(invoke);
  return true;
}

void close_splashscreen(trama::Invoke& invoke) {
  // The lookups are global: the calling window serves only as the way in.
  trama::App& app = *invoke.app;
  trama::Window* splash = app.get_window("splashscreen");
  if (!splash) return invoke.reject("no window labeled 'splashscreen' found");
  splash->close();  // queued: it closes after this answer
  trama::Window* main = app.get_window("main");
  if (!main) return invoke.reject("no window labeled 'main' found");
  main->show();
  invoke.resolve(nullptr);
}

}  // namespace varneler_lib
