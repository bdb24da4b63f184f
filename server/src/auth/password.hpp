// Password hashing with Argon2id (libsodium): a random salt per password and
// the cost parameters kept inside the stored string.
#pragma once

#include <string>
#include <string_view>

namespace korval::auth {

inline constexpr std::size_t kMinPasswordLength = 6;

std::string hash_password(std::string_view password);
bool verify_password(std::string_view stored_hash, std::string_view password);

// Random URL-safe text for opaque tokens, and its SHA-256 (hex) for storage.
std::string random_token(std::size_t bytes = 32);
std::string sha256_hex(std::string_view text);

}  // namespace korval::auth
