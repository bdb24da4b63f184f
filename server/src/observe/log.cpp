/*
 * Writes timestamped, level-tagged lines to standard error and drops any above the current
 * threshold, which starts at info. The threshold is an atomic int, so checks take no lock; the
 * mutex only keeps concurrent writes from interleaving.
 */
#include "observe/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/time.hpp"

namespace korval::observe {
namespace {
std::atomic<int> current_level{static_cast<int>(Level::info)};
std::mutex output_mutex;
const char* names[] = {"error", "warn", "info", "debug"};
}  // namespace

void set_level(std::string_view name) {
  // The index doubles as the Level value, so names[] must follow the enum's order; an unknown name
  // leaves the level unchanged.
  for (int i = 0; i < 4; ++i)
    if (name == names[i]) current_level = i;
}

bool enabled(Level level) { return static_cast<int>(level) <= current_level.load(); }

void log(Level level, std::string_view message) {
  if (!enabled(level)) return;
  std::string line = now_timestamp().substr(0, 23) + "Z " + names[static_cast<int>(level)] + " " + std::string(message) + "\n";
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace korval::observe
