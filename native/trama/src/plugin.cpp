/*
 * Keeps a plugin's commands by name, each of one of three kinds, and runs the one that an Invoke
 * names. A Sync command answers on the calling thread. A Worker command is handed to
 * spawn_blocking and answers from there. An Answering command gets the invoke and answers it
 * itself.
 */
#include "trama/plugin.hpp"

#include <exception>

#include "process/task.hpp"

namespace trama {

// Registering a name again replaces its earlier command, whatever its kind. Returning the table
// lets registrations chain.
CommandTable& CommandTable::sync(std::string name, Sync command) {
  commands_.insert_or_assign(std::move(name), std::move(command));
  return *this;
}

CommandTable& CommandTable::worker(std::string name, Worker command) {
  commands_.insert_or_assign(std::move(name), std::move(command));
  return *this;
}

CommandTable& CommandTable::answering(std::string name, Answering command) {
  commands_.insert_or_assign(std::move(name), std::move(command));
  return *this;
}

bool CommandTable::invoke(Invoke& invoke) const {
  auto it = commands_.find(invoke.command);
  // False means no command has this name, and the invoke has not been answered.
  if (it == commands_.end()) return false;
  if (const Sync* sync = std::get_if<Sync>(&it->second)) {
    auto answer = (*sync)(invoke);
    if (answer)
      invoke.resolve(std::move(answer.value()));
    else
      invoke.reject(answer.error().message);
  } else if (const Worker* worker = std::get_if<Worker>(&it->second)) {
    // The invoke is moved into the task and the command is copied, so both outlive this call.
    spawn_blocking([call = std::move(invoke), command = *worker] {
      try {
        auto reply = command(call);
        if (reply)
          call.respond(std::move(reply.value()));
        else
          call.reject(reply.error().message);
      } catch (const std::exception& e) {
        // An exception from the worker becomes a rejection carrying its text.
        call.reject(e.what());
      }
    });
  } else {
    // The variant holds neither Sync nor Worker, so it holds Answering.
    std::get<Answering>(it->second)(invoke);
  }
  return true;
}

Result<std::unique_ptr<Plugin>> checked_plugin(std::unique_ptr<Plugin> plugin) {
  // A plugin whose name matches a reserved one fails with that name in the message. Any other
  // plugin is given back unchanged.
  for (std::string_view reserved : kReservedPluginNames)
    if (plugin->name() == reserved)
      return fail("plugin identifier `" + plugin->name() + "` is reserved");
  return plugin;
}

}  // namespace trama
