/*
 * Keeps one failure record per key under a mutex. Callers ask wait_seconds before an attempt and
 * report its outcome with record_failure or record_success.
 */
#include "auth/rate_limiter.hpp"

#include <algorithm>

namespace korval::auth {

namespace {
// Failures older than this are forgotten.
constexpr auto kMemory = std::chrono::hours(1);
}  // namespace

std::int64_t RateLimiter::wait_seconds(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end() || found->second.blocked_until <= now) return 0;
  // Rounded up, so 0.2 s left is reported as 1 rather than 0.
  return std::chrono::ceil<std::chrono::seconds>(found->second.blocked_until - now).count();
}

void RateLimiter::record_failure(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Stale entries are swept only once the map passes 100000 keys, which bounds memory without a
  // timer.
  if (entries_.size() > 100000) {
    std::erase_if(entries_, [&](const auto& item) { return now - item.second.last_failure > kMemory; });
  }
  auto& entry = entries_[key];
  if (now - entry.last_failure > kMemory) entry.failures = 0;
  entry.failures += 1;
  entry.last_failure = now;
  int over = entry.failures - free_failures_;
  if (over <= 0) return;
  // With first_pause 2 s, the first failure past the free ones waits 2 s, the third 8 s. The
  // exponent stops at 16 so the shift cannot overflow, and max_pause caps the result.
  auto pause = first_pause_ * (1LL << std::min(over - 1, 16));
  entry.blocked_until = now + std::min<std::chrono::seconds>(pause, max_pause_);
}

void RateLimiter::record_success(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

}  // namespace korval::auth
