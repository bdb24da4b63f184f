// Dispatch of bridge calls to the registered commands.
#include "commands/command_registry.hpp"

#include <stdexcept>

namespace korval::commands {

void CommandRegistry::add(std::string name, CommandHandler handler) {
  // emplace leaves an existing handler in place, so registering a name a second time throws
  // instead of replacing the first handler.
  if (!handlers_.emplace(name, std::move(handler)).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

Result<nlohmann::json> CommandRegistry::dispatch(const bridge::InvokeCall& call) const {
  const auto it = handlers_.find(call.command);
  if (it == handlers_.end()) return Failure{"command " + call.command + " not found"};
  try {
    return it->second(call);
  } catch (const std::exception& error) {
    return Failure{"command " + call.command + " failed: " + error.what()};
  }
}

}  // namespace korval::commands
