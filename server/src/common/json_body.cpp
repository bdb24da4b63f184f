/*
 * Parses a request body into JSON, refusing nesting deeper than kMaxJsonDepth.
 */
#include "common/json_body.hpp"

#include <stdexcept>

namespace korval {

std::optional<nlohmann::json> parse_json_body(std::string_view body) {
  struct TooDeep {};
  try {
    // The parser calls this for each event with the current depth, and throwing stops the parse at
    // once. A too-deep body and a malformed one both come back as nullopt, so callers cannot tell
    // them apart.
    auto limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    };
    return nlohmann::json::parse(body, limit);
  } catch (const TooDeep&) {
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace korval
