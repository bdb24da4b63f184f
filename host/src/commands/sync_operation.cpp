// Conversion of a JSON value to a SyncOperation, with causes worded like the other
// argument errors ("missing field `timestamp`", "invalid type: floating point `1.5`…").
#include "commands/sync_operation.hpp"

#include <array>
#include <string_view>

#include "commands/argument_errors.hpp"

namespace korval::commands {
namespace {

// This order gives both the array positions and which error an object reports first.
constexpr std::array<std::string_view, 5> kFieldOrder{"id", "table_name", "operation", "payload", "timestamp"};

// Fills the field `name` from `value`; nothing when it converts, the cause otherwise.
std::optional<std::string> assign_field(SyncOperation& out, std::string_view name, const json& value) {
  // payload accepts any JSON value, null included.
  if (name == "payload") {
    out.payload = value;
    return std::nullopt;
  }
  if (name == "timestamp") {
    auto number = to_int64(value);
    if (!number.ok()) return number.error();
    out.timestamp = number.value();
    return std::nullopt;
  }
  auto text = to_string(value);
  if (!text.ok()) return text.error();
  (name == "id" ? out.id : name == "table_name" ? out.table_name : out.operation) = text.value();
  return std::nullopt;
}

// Duplicates are checked before any field is read and in field order, so {"timestamp","id"}
// reports "duplicate field `id`". A repeat of a key outside the five is ignored.
Result<SyncOperation> from_object(const json& object, const std::vector<std::string>& duplicate_keys) {
  for (const auto field : kFieldOrder) {
    for (const auto& key : duplicate_keys) {
      if (key == field) return Failure{"duplicate field `" + key + "`"};
    }
  }
  SyncOperation operation;
  // The first field that is missing or fails to convert decides the error: a bad id is reported
  // even if table_name is also missing.
  for (const auto field : kFieldOrder) {
    const auto it = object.find(field);
    if (it == object.end()) return Failure{"missing field `" + std::string(field) + "`"};
    if (auto cause = assign_field(operation, field, *it)) return Failure{*cause};
  }
  return operation;
}

Result<SyncOperation> from_array(const json& array) {
  const auto expected = "struct SyncOperation with " + std::to_string(kFieldOrder.size()) + " elements";
  // Three elements give "invalid length 3, expected struct SyncOperation with 5 elements", and six
  // give "invalid length 6, expected fewer elements in array".
  if (array.size() < kFieldOrder.size()) {
    return Failure{"invalid length " + std::to_string(array.size()) + ", expected " + expected};
  }
  if (array.size() > kFieldOrder.size()) {
    return Failure{"invalid length " + std::to_string(array.size()) + ", expected fewer elements in array"};
  }
  SyncOperation operation;
  for (std::size_t i = 0; i < kFieldOrder.size(); ++i) {
    // Element i fills field kFieldOrder[i]: [id, table_name, operation, payload, timestamp].
    if (auto cause = assign_field(operation, kFieldOrder[i], array[i])) return Failure{*cause};
  }
  return operation;
}

}  // namespace

Result<SyncOperation> parse_sync_operation(const json& value, const std::vector<std::string>& duplicate_keys) {
  // duplicate_keys only applies to the object form.
  if (value.is_object()) return from_object(value, duplicate_keys);
  if (value.is_array()) return from_array(value);
  // For example "x" gives: invalid type: string "x", expected struct SyncOperation.
  return Failure{invalid_type(value, "struct SyncOperation")};
}

std::string describe(const SyncOperation& operation) {
  // The strings go through json dump, so they appear quoted and escaped, and the payload is shown
  // as compact JSON.
  return "SyncOperation { id: " + json(operation.id).dump() + ", table_name: " + json(operation.table_name).dump() +
         ", operation: " + json(operation.operation).dump() + ", payload: " + operation.payload.dump() +
         ", timestamp: " + std::to_string(operation.timestamp) + " }";
}

}  // namespace korval::commands
