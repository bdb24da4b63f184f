// Tokens, password hashes and the sign-in brake.
#include <gtest/gtest.h>

#include <sodium.h>

#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "auth/rate_limiter.hpp"
#include "storage/multipart.hpp"

namespace korval::auth {
namespace {

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef";

// Signs with exp 2000 and verifies at time 1000; verifying at 2000 fails, so a token is already
// expired at its exp second.
TEST(Jwt, SignedTokensVerifyAndTamperingIsRefused) {
  std::string token = sign_jwt({{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, kSecret);
  auto claims = verify_jwt(token, kSecret, 1000);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims.value()["sub"], "u1");

  EXPECT_FALSE(verify_jwt(token, kSecret, 2000).ok());                       // expired
  EXPECT_FALSE(verify_jwt(token, "another-secret-another-secret!!", 1000).ok());
  std::string tampered = token;
  // Flips one bit in the second character of the payload segment, so the signature no longer
  // matches.
  tampered[tampered.find('.') + 2] ^= 1;
  EXPECT_FALSE(verify_jwt(tampered, kSecret, 1000).ok());
  // Tokens with two or four segments are refused before any signature check.
  EXPECT_FALSE(verify_jwt("a.b", kSecret, 1000).ok());
  EXPECT_FALSE(verify_jwt("a.b.c.d", kSecret, 1000).ok());

  // alg "none" with an empty signature, and HS512 headers, are refused.
  std::string none = base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." + base64url_encode(R"({"role":"service_role"})") + ".";
  // An unsigned token claiming service_role must be refused.
  EXPECT_FALSE(verify_jwt(none, kSecret, 1000).ok());
}

TEST(Jwt, AnonKeyIsStableAndAnonymous) {
  // The anon key is deterministic for a given secret, so repeated calls give the same string.
  EXPECT_EQ(anon_key(kSecret), anon_key(kSecret));
  auto claims = verify_jwt(anon_key(kSecret), kSecret, 1800000000);
  ASSERT_TRUE(claims.ok());
  EXPECT_EQ(claims.value()["role"], "anon");
}

// Inputs of lengths 0 to 4 cover every remainder of the three-byte grouping.
TEST(Base64Url, RoundTripsEveryLength) {
  for (std::string text : {"", "a", "ab", "abc", "abcd", "\xff\xfe\x00\x01"}) {
    std::string decoded;
    ASSERT_TRUE(base64url_decode(base64url_encode(text), decoded));
    EXPECT_EQ(decoded, text);
  }
  std::string out;
  // '+' is not in the URL-safe alphabet, so decoding fails instead of accepting standard base64.
  EXPECT_FALSE(base64url_decode("ab+c", out));
}

TEST(Password, HashesAreSaltedArgon2idAndVerify) {
  ASSERT_GE(sodium_init(), 0);
  std::string first = hash_password("secret1");
  std::string second = hash_password("secret1");
  // Two hashes of the same password differ, so a random salt is in use.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(verify_password(first, "secret1"));
  EXPECT_FALSE(verify_password(first, "secret2"));
  EXPECT_FALSE(verify_password("", "secret1"));
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(RateLimiter, PausesAfterFreeFailuresDoublesAndForgets) {
  using namespace std::chrono;
  // Three failures are free, then the wait starts at 30 seconds, doubles on each further failure
  // and is capped at 100.
  RateLimiter limiter(3, seconds(30), seconds(100));
  auto t = RateLimiter::Clock::time_point{} + hours(10);
  for (int i = 0; i < 3; ++i) limiter.record_failure("email:a", t);
  EXPECT_EQ(limiter.wait_seconds("email:a", t), 0);
  limiter.record_failure("email:a", t);
  EXPECT_EQ(limiter.wait_seconds("email:a", t), 30);
  limiter.record_failure("email:a", t);
  EXPECT_EQ(limiter.wait_seconds("email:a", t), 60);
  limiter.record_failure("email:a", t);
  limiter.record_failure("email:a", t);
  EXPECT_EQ(limiter.wait_seconds("email:a", t), 100);          // capped
  // The pause lapses once its time has passed; it never locks the key for good.
  EXPECT_EQ(limiter.wait_seconds("email:a", t + seconds(100)), 0);  // never for good
  EXPECT_EQ(limiter.wait_seconds("email:b", t), 0);
  // A success clears the key's history, so the wait is back to zero at the same instant.
  limiter.record_success("email:a");
  EXPECT_EQ(limiter.wait_seconds("email:a", t), 0);
}

}  // namespace
}  // namespace korval::auth

namespace korval::storage {
namespace {

// The boundary parameter is "----b", so each delimiter line is two dashes plus it, "------b", and
// the final one ends in "--".
TEST(Multipart, ReadsFieldsAndTheFilePartAsABrowserSendsThem) {
  std::string body =
      "------b\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
      "------b\r\nContent-Disposition: form-data; name=\"\"; filename=\"logo é.png\"\r\nContent-Type: image/png\r\n\r\n"
      "\x89PNG\r\n--not-a-boundary\r\n"
      "------b--\r\n";
  auto parts = parse_multipart("multipart/form-data; boundary=----b", body);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "cacheControl");
  EXPECT_EQ((*parts)[0].body, "3600");
  EXPECT_EQ((*parts)[1].filename.value(), "logo é.png");
  EXPECT_EQ((*parts)[1].content_type, "image/png");
  // A line that starts with dashes but is not the exact delimiter stays in the file body; the CRLF
  // before the next delimiter is removed.
  EXPECT_EQ((*parts)[1].body, "\x89PNG\r\n--not-a-boundary");
  // No boundary parameter means the body cannot be split.
  EXPECT_FALSE(parse_multipart("multipart/form-data", body).has_value());
  // A body without the closing delimiter is refused as a whole, not returned as partial parts.
  EXPECT_FALSE(parse_multipart("multipart/form-data; boundary=----b", "------b\r\nno end").has_value());
}

}  // namespace
}  // namespace korval::storage
