// Parses a request body as JSON with a nesting limit, so a hostile body can
// neither exhaust the stack nor build huge trees.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korval {
inline constexpr int kMaxJsonDepth = 64;
std::optional<nlohmann::json> parse_json_body(std::string_view body);
}  // namespace korval
