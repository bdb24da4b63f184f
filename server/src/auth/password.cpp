/*
 * Hashes and checks passwords with libsodium's crypto_pwhash string format, makes random opaque
 * tokens, and hashes tokens with SHA-256 so that only digests need storing.
 */
#include "auth/password.hpp"

#include <openssl/sha.h>
#include <sodium.h>

#include <stdexcept>
#include <vector>

#include "auth/jwt.hpp"

namespace korval::auth {

// crypto_pwhash_str writes a NUL-terminated string holding the parameters and salt, so
// verify_password needs nothing else. A non-zero return throws rather than returning a Result.
std::string hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return out;
}

bool verify_password(std::string_view stored_hash, std::string_view password) {
  // The copy adds the terminator crypto_pwhash_str_verify needs. Input of STRBYTES characters or
  // more would not fit in the buffer hash_password writes, so it is refused.
  if (stored_hash.empty() || stored_hash.size() >= crypto_pwhash_STRBYTES) return false;
  std::string terminated(stored_hash);
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

// The default 32 random bytes encode to 43 characters.
std::string random_token(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return base64url_encode(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string sha256_hex(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

}  // namespace korval::auth
