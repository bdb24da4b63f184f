/*
 * Issues and checks HS256 JSON Web Tokens. sign_jwt joins a fixed header and the dumped claims,
 * each base64url-encoded without padding, and appends the HMAC-SHA256 of that text under the
 * secret. verify_jwt undoes the steps in order: it splits the token into three parts, decodes
 * them, requires alg HS256, compares the recomputed HMAC, then parses the claims and applies exp.
 * anon_key is sign_jwt applied to constant claims, so its output depends only on the secret.
 */
#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace korval::auth {
namespace {

// Returns the raw digest bytes, not hex; both signing and verification work with this binary form,
// which verify_jwt compares with the decoded signature part.
std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

ApiError invalid_token(const std::string& message) { return errors::jwt_invalid(message); }

}  // namespace

// Base64 with '-' and '_' in place of '+' and '/' and no '=' padding: each full group of 3 bytes
// becomes 4 characters, a trailing single byte becomes 2 and a trailing pair 3, so 4 input bytes
// give 6 characters.
std::string base64url_encode(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Packs three bytes into a 24-bit number and emits its four 6-bit slices, highest first.
  while (i + 2 < bytes.size()) {
    auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
             static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
    i += 3;
  }
  if (i + 1 == bytes.size()) {
    auto n = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
  }
  return out;
}

// Each accepted character adds 6 bits to buffer, and a byte is emitted once 8 or more bits are
// held, so 6 characters give 4 bytes and any leftover bits are dropped. An '=' ends decoding
// early, and any other character outside the URL-safe alphabet returns false with out partly
// filled.
bool base64url_decode(std::string_view text, std::string& out) {
  out.clear();
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else if (c == '=') break;
    else return false;
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return true;
}

std::string sign_jwt(const nlohmann::json& claims, std::string_view secret) {
  std::string signing_input = base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(claims.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_seconds) {
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required: both must be found and no third may follow. Tokens over 8192
  // characters get the same error.
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos || token.size() > 8192)
    return invalid_token("Expected 3 parts in JWT; got a different number");
  std::string header_text, payload_text, signature;
  if (!base64url_decode(token.substr(0, first), header_text) ||
      !base64url_decode(token.substr(first + 1, second - first - 1), payload_text) ||
      !base64url_decode(token.substr(second + 1), signature))
    return invalid_token("JWT cryptographic operation failed");
  // The algorithm is checked before the signature, so a header naming any other algorithm never
  // reaches the HMAC comparison.
  auto header = nlohmann::json::parse(header_text, nullptr, false);
  if (!header.is_object() || header.value("alg", "") != "HS256")
    return invalid_token("JWT algorithm is not HS256");
  // The signature covers the raw text before the second dot, not the decoded JSON, so equivalent
  // but re-encoded parts do not match. CRYPTO_memcmp takes the same time wherever the bytes
  // differ.
  std::string expected = hmac_sha256(secret, token.substr(0, second));
  if (expected.size() != signature.size() || CRYPTO_memcmp(expected.data(), signature.data(), expected.size()) != 0)
    return invalid_token("JWSError JWSInvalidSignature");
  auto claims = nlohmann::json::parse(payload_text, nullptr, false);
  if (!claims.is_object()) return invalid_token("JWT claims are not a JSON object");
  // exp is optional; when present it must be numeric and strictly after now_seconds, so a token
  // whose exp equals now is already expired.
  if (claims.contains("exp")) {
    if (!claims["exp"].is_number() || claims["exp"].get<double>() <= static_cast<double>(now_seconds))
      return invalid_token("JWT expired");
  }
  return claims;
}

std::string anon_key(std::string_view secret) {
  // Fixed times keep the key stable for a given secret.
  return sign_jwt({{"iss", "korval"}, {"role", "anon"}, {"iat", 1735689600}, {"exp", 4102444800}}, secret);
}

}  // namespace korval::auth
