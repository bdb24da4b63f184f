// The host's shared state: one record per process, reached only under its lock. A
// failure (exception) while the lock is held marks the lock poisoned, as the record
// may be half-updated; the flag commands then refuse to use it.
#pragma once

#include <mutex>
#include <optional>
#include <type_traits>

namespace korval::commands {

struct AppStateData {
  bool offline_mode = false;
};

class AppState {
 public:
  // Runs `action(data)` under the lock and returns its (non-void) result. Nothing when the lock is poisoned; an exception
  // thrown by `action` poisons the lock and propagates.
  template <typename Action>
  auto with_lock(Action&& action) -> std::optional<std::invoke_result_t<Action&, AppStateData&>> {
    std::lock_guard lock(mutex_);
    if (poisoned_) return std::nullopt;
    PoisonOnUnwind guard{poisoned_};
    auto result = action(data_);
    guard.completed = true;
    return result;
  }

 private:
  struct PoisonOnUnwind {
    bool& poisoned;
    bool completed = false;
    ~PoisonOnUnwind() {
      if (!completed) poisoned = true;
    }
  };

  std::mutex mutex_;
  bool poisoned_ = false;
  AppStateData data_;
};

}  // namespace korval::commands
