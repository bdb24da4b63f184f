// Parses bridge messages with nlohmann-json's parser callback, which sees every key as
// it is read and so can spot one written twice in the same object.
#include "bridge/invoke_message.hpp"

#include <set>

namespace korval::bridge {
namespace {

using nlohmann::json;

// One frame per object or array still open during parsing; keys holds the keys already read in
// that object, and current_key is the last key read, which becomes the path segment for any
// container opened under it.
struct Frame {
  bool is_object = false;
  std::set<std::string> keys;
  std::string current_key;
};

class DuplicateKeyTracker {
 public:
  // Always returns true, so the callback only observes and the parser keeps every value.
  bool on_event(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: frames_.push_back({true, {}, {}}); break;
      // An array has no keys, so "[]" is its fixed path segment: a repeated "a" in
      // {"args":{"list":[{"a":1,"a":2}]}} gets the path {"args","list","[]"}.
      case json::parse_event_t::array_start: frames_.push_back({false, {}, "[]"}); break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        // Checked against empty so that a stray end event cannot pop a frame that was never
        // pushed.
        if (!frames_.empty()) frames_.pop_back();
        break;
      case json::parse_event_t::key: record_key(parsed.get<std::string>()); break;
      default: break;
    }
    return true;
  }

  // Moves the list out, so it is meant to be called once, after parsing ends.
  std::vector<DuplicateKey> take_duplicates() { return std::move(duplicates_); }

 private:
  void record_key(const std::string& key) {
    if (frames_.empty()) return;
    Frame& top = frames_.back();
    // insert reports false when the key was already read in this same object, which is the only
    // case recorded.
    if (!top.keys.insert(key).second) {
      std::vector<std::string> path;
      // The path is the current_key of every enclosing frame, leaving out the top one:
      // {"args":{"operation":{"id":1,"id":2}}} yields path {"args","operation"} and key "id".
      for (std::size_t i = 0; i + 1 < frames_.size(); ++i) path.push_back(frames_[i].current_key);
      duplicates_.push_back({std::move(path), key});
    }
    // This is updated after the duplicate check, so a container that opens next is filed under
    // this key.
    top.current_key = key;
  }

  std::vector<Frame> frames_;
  std::vector<DuplicateKey> duplicates_;
};

}  // namespace

Result<InvokeCall> parse_invoke_message(std::string_view text) {
  DuplicateKeyTracker tracker;
  // The final false turns off exceptions, so malformed text gives a discarded value instead of
  // throwing.
  const json message = json::parse(
      text.begin(), text.end(),
      [&tracker](int, json::parse_event_t event, json& parsed) { return tracker.on_event(event, parsed); }, false);
  // Valid JSON that is not an object, such as an array or a bare string, is refused here as well.
  if (message.is_discarded() || !message.is_object()) return Failure{"invalid invoke message: not a JSON object"};

  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string()) return Failure{"invalid invoke message: no command name"};

  InvokeCall call;
  call.command = command->get<std::string>();
  const auto args = message.find("args");
  // When args is absent or null, the default empty object stays in place.
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) {
      return Failure{"invalid args for command `" + call.command + "`: the arguments must be a JSON object"};
    }
    call.args = *args;
  }
  // Duplicates from anywhere in the message are handed on, and each command keeps only those under
  // its own argument.
  call.duplicates = tracker.take_duplicates();
  return call;
}

}  // namespace korval::bridge
