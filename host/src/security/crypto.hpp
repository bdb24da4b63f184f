// The two cryptographic helpers the policy needs: a CSP hash source for a script's text
// and a fresh random nonce. Both use OpenSSL, whose random source is safe across threads.
#pragma once

#include <string>
#include <string_view>

namespace korval::security {

// "'sha256-<base64 digest>'", the form a content security policy accepts.
std::string csp_hash_source(std::string_view script_text);

// 128 random bits, base64-encoded (24 characters).
std::string fresh_nonce();

}  // namespace korval::security
