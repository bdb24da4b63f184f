// HS256 JSON Web Tokens: signing the tokens the server issues and verifying
// the ones requests carry. Any other algorithm is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace korval::auth {

std::string base64url_encode(std::string_view bytes);
bool base64url_decode(std::string_view text, std::string& out);

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret);
// The claims of a well-formed, correctly signed, unexpired HS256 token.
Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_seconds);

// The anonymous key: a long-lived token with role "anon", derived from the
// secret alone so that every start of the server gives the same key.
std::string anon_key(std::string_view secret);

}  // namespace korval::auth
