// The host's commands by name. A command reads its arguments from the call, does its
// work and answers a JSON value, or a text that the page receives as a rejection.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/invoke_message.hpp"
#include "common/result.hpp"

namespace korval::commands {

using CommandHandler = std::function<Result<nlohmann::json>(const bridge::InvokeCall&)>;

class CommandRegistry {
 public:
  void add(std::string name, CommandHandler handler);

  // "command <name> not found" for a name nobody registered. Never throws: a handler's
  // exception becomes a rejection, so nothing escapes into the web view's callbacks.
  Result<nlohmann::json> dispatch(const bridge::InvokeCall& call) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace korval::commands
