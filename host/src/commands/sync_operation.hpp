// A synchronisation operation as the queue commands receive it: a JSON object with the
// keys id, table_name, operation, payload, timestamp (other keys ignored), or an array
// of those five values in that order. Every field is required.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace korval::commands {

struct SyncOperation {
  std::string id;
  std::string table_name;
  std::string operation;
  nlohmann::json payload;
  std::int64_t timestamp = 0;
};

// duplicate_keys: keys written more than once in the object form (see bridge parsing).
Result<SyncOperation> parse_sync_operation(const nlohmann::json& value, const std::vector<std::string>& duplicate_keys);

// The readable form written to the log: SyncOperation { id: "…", table_name: …, … }.
std::string describe(const SyncOperation& operation);

}  // namespace korval::commands
