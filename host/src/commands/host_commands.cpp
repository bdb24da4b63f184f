// The six commands. Each reads and converts its arguments first, so a bad call changes
// nothing; only the two flag commands touch the shared state, and only under its lock.
#include "commands/host_commands.hpp"

#include "commands/argument_errors.hpp"
#include "commands/sync_operation.hpp"

namespace korval::commands {
namespace {

using bridge::InvokeCall;
// Answered whenever with_lock returns nothing because the state's lock is poisoned.
constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// The argument `name` of `call`, or the missing-key rejection.
Result<const json*> required_argument(const InvokeCall& call, const std::string& name) {
  // call.args is always an object here, because parsing sets it only to an object or leaves the
  // empty default.
  const auto it = call.args.find(name);
  if (it == call.args.end()) return Failure{missing_key(name, call.command)};
  // The pointer points into call.args, so it is valid only while the call lives.
  return &*it;
}

// Only duplicates directly inside args.<name> count: path {"args","operation"} with key "id" gives
// "id", while "operation" itself written twice (path {"args"}) or a repeat deeper in the payload
// is not returned.
std::vector<std::string> duplicate_keys_of_argument(const InvokeCall& call, const std::string& name) {
  std::vector<std::string> keys;
  for (const auto& duplicate : call.duplicates) {
    if (duplicate.object_path == std::vector<std::string>{"args", name}) keys.push_back(duplicate.key);
  }
  return keys;
}

Result<json> is_offline_mode(AppState& state) {
  // with_lock wraps the bool in an optional, which is empty only when the lock is poisoned.
  const auto offline = state.with_lock([](AppStateData& data) { return data.offline_mode; });
  if (!offline) return Failure{kPoisonedLock};
  return json(*offline);
}

Result<json> set_offline_mode(const InvokeCall& call, AppState& state, const LogLine& log) {
  const auto argument = required_argument(call, "offline");
  if (!argument.ok()) return Failure{argument.error()};
  const auto offline = to_bool(*argument.value());
  if (!offline.ok()) return Failure{invalid_args("offline", call.command, offline.error())};

  // The argument is converted before the lock is taken, so a bad call never touches the state. The
  // log line is written under the lock, so if log throws, the lock is poisoned and the exception
  // reaches dispatch.
  const auto stored = state.with_lock([&](AppStateData& data) {
    data.offline_mode = offline.value();
    log(std::string("Mode offline défini à: ") + (offline.value() ? "true" : "false"));
    // This returns true only so that with_lock has a non-void result to wrap.
    return true;
  });
  if (!stored) return Failure{kPoisonedLock};
  return json(nullptr);
}

Result<json> enqueue_sync_operation(const InvokeCall& call, const LogLine& log) {
  const auto argument = required_argument(call, "operation");
  if (!argument.ok()) return Failure{argument.error()};
  // The operation's own duplicated keys are passed in, so an object with a repeated field is
  // refused.
  const auto operation = parse_sync_operation(*argument.value(), duplicate_keys_of_argument(call, "operation"));
  if (!operation.ok()) return Failure{invalid_args("operation", call.command, operation.error())};
  // The operation is only logged and not stored, which is why get_pending_operations always
  // answers an empty array.
  log("Opération de synchronisation enregistrée: " + describe(operation.value()));
  return json(nullptr);
}

Result<json> mark_operation_processed(const InvokeCall& call, const LogLine& log) {
  const auto argument = required_argument(call, "id");
  if (!argument.ok()) return Failure{argument.error()};
  const auto id = to_string(*argument.value());
  if (!id.ok()) return Failure{invalid_args("id", call.command, id.error())};
  log("Opération marquée comme traitée: " + id.value());
  return json(nullptr);
}

}  // namespace

// state is captured by reference and must outlive the registry's handlers; log is copied into each
// handler. Calling this twice on the same registry throws, because the names repeat.
void register_host_commands(CommandRegistry& registry, AppState& state, LogLine log) {
  registry.add("is_offline_mode", [&state](const InvokeCall&) { return is_offline_mode(state); });
  registry.add("set_offline_mode", [&state, log](const InvokeCall& call) { return set_offline_mode(call, state, log); });
  registry.add("enqueue_sync_operation", [log](const InvokeCall& call) { return enqueue_sync_operation(call, log); });
  registry.add("get_pending_operations", [](const InvokeCall&) { return Result<json>(json::array()); });
  registry.add("mark_operation_processed",
               [log](const InvokeCall& call) { return mark_operation_processed(call, log); });
  registry.add("trigger_sync", [log](const InvokeCall&) {
    log("Synchronisation déclenchée");
    return Result<json>(json(nullptr));
  });
}

}  // namespace korval::commands
