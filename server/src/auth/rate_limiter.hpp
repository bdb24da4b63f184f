// Slows down password guessing: failed sign-ins are counted per e-mail and per
// client address; past a threshold further attempts are refused for a while,
// the pause doubling with each new failure up to a ceiling. A success clears
// the e-mail's count, and every pause ends, so the owner is never locked out
// for good.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korval::auth {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(int free_failures, std::chrono::seconds first_pause, std::chrono::seconds max_pause)
      : free_failures_(free_failures), first_pause_(first_pause), max_pause_(max_pause) {}

  // Seconds to wait before the next attempt for this key; 0 when allowed.
  std::int64_t wait_seconds(const std::string& key, Clock::time_point now = Clock::now());
  void record_failure(const std::string& key, Clock::time_point now = Clock::now());
  void record_success(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point blocked_until{};
    Clock::time_point last_failure{};
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  int free_failures_;
  std::chrono::seconds first_pause_;
  std::chrono::seconds max_pause_;
};

}  // namespace korval::auth
