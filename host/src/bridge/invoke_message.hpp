// The invoke bridge's message, as the injected script sends it: the JSON text
// {"cmd": "<command>", "args": {…}}. Parsing keeps note of keys written twice in one
// object, which JSON parsers otherwise drop silently, so commands can refuse them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace korval::bridge {

struct DuplicateKey {
  std::vector<std::string> object_path;  // keys leading to the object, e.g. {"args", "operation"}
  std::string key;
};

struct InvokeCall {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
  std::vector<DuplicateKey> duplicates;
};

Result<InvokeCall> parse_invoke_message(std::string_view text);

}  // namespace korval::bridge
