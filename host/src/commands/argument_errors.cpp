// Conversions from JSON to the commands' argument types and their error texts.
#include "commands/argument_errors.hpp"

#include <limits>

namespace korval::commands {

// A string is shown through dump, so it is quoted and escaped (string "abc"), while the other
// scalars are put in backticks.
std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    // Both signed and unsigned integers read simply as "integer".
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::null: return "null";
    case json::value_t::object: return "map";
    case json::value_t::array: return "sequence";
    default: return "value";
  }
}

// invalid_type(json(1.5), "i64") gives "invalid type: floating point `1.5`, expected i64".
std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

Result<bool> to_bool(const json& value) {
  if (!value.is_boolean()) return Failure{invalid_type(value, "a boolean")};
  return value.get<bool>();
}

Result<std::string> to_string(const json& value) {
  if (!value.is_string()) return Failure{invalid_type(value, "a string")};
  return value.get<std::string>();
}

Result<std::int64_t> to_int64(const json& value) {
  // Only signed integers take this branch, because the unsigned case is checked next with a range
  // test.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Values above the int64 maximum, such as 9223372036854775808, fail as "invalid value" instead
    // of "invalid type".
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
    return Failure{"invalid value: integer `" + value.dump() + "`, expected i64"};
  }
  // Floats are refused even when they hold a whole number: 5.0 gives "invalid type: floating point
  // `5.0`, expected i64".
  return Failure{invalid_type(value, "i64")};
}

std::string invalid_args(std::string_view argument, std::string_view command, std::string_view cause) {
  return "invalid args `" + std::string(argument) + "` for command `" + std::string(command) + "`: " +
         std::string(cause);
}

// missing_key("id", "mark_operation_processed") gives "invalid args `id` for command
// `mark_operation_processed`: command mark_operation_processed missing required key id".
std::string missing_key(std::string_view argument, std::string_view command) {
  return invalid_args(argument, command,
                      "command " + std::string(command) + " missing required key " + std::string(argument));
}

}  // namespace korval::commands
