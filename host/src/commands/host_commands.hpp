// The six commands the host answers through the bridge: the offline flag
// (is_offline_mode, set_offline_mode) and the synchronisation queue
// (enqueue_sync_operation, get_pending_operations, mark_operation_processed,
// trigger_sync), which acknowledges and logs but keeps nothing.
#pragma once

#include <functional>
#include <string>

#include "commands/app_state.hpp"
#include "commands/command_registry.hpp"

namespace korval::commands {

// Receives each command's log line; the host writes them to standard output.
using LogLine = std::function<void(const std::string&)>;

void register_host_commands(CommandRegistry& registry, AppState& state, LogLine log);

}  // namespace korval::commands
