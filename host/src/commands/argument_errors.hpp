// Turning command arguments (JSON) into typed values, with the error texts the bridge
// answers: "invalid args `<arg>` for command `<cmd>`: <cause>", where the cause reads
// "missing field `x`", "duplicate field `x`", "invalid type: …" or "invalid value: …".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace korval::commands {

using nlohmann::json;

// How a JSON value is named in an "invalid type" cause: string "abc", integer `5`,
// floating point `1.5`, boolean `true`, null, map, sequence.
std::string describe_json_value(const json& value);

std::string invalid_type(const json& value, std::string_view expected);

Result<bool> to_bool(const json& value);
Result<std::string> to_string(const json& value);
Result<std::int64_t> to_int64(const json& value);

// The prefix every argument error carries.
std::string invalid_args(std::string_view argument, std::string_view command, std::string_view cause);

std::string missing_key(std::string_view argument, std::string_view command);

}  // namespace korval::commands
