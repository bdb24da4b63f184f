// Random (version 4) UUIDs from libsodium's generator, and the textual check
// used when a value must be a UUID.
#pragma once

#include <string>
#include <string_view>

namespace korval {
std::string new_uuid();
// Accepts the forms PostgreSQL accepts for uuid input that clients send
// (8-4-4-4-12 hex, any case, optional braces) and returns the lower-case form;
// empty when the text is not a UUID.
std::string normalize_uuid(std::string_view text);
}  // namespace korval
