// OpenSSL-backed SHA-256, base64 and random bytes for the content security policy.
#include "security/crypto.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace korval::security {
namespace {

// EVP_EncodeBlock writes 4 characters per 3 input bytes, rounded up, plus a terminating NUL. For a
// 32-byte digest the buffer is 4*11+1 = 45; the 44 characters written are kept.
std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

// Hashes the exact bytes given, so any change in whitespace gives another source.
std::string csp_hash_source(std::string_view script_text) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(script_text.data()), script_text.size(), digest.data());
  return "'sha256-" + base64(digest.data(), digest.size()) + "'";
}

std::string fresh_nonce() {
  std::array<unsigned char, 16> bytes{};
  // Throws instead of returning a nonce built from bytes that were not filled.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no random bytes for a script nonce");
  }
  return base64(bytes.data(), bytes.size());
}

}  // namespace korval::security
