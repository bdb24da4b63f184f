// Log lines on standard error, one per event, filtered by level. Secrets,
// passwords and tokens are never passed here.
#pragma once

#include <string_view>

namespace korval::observe {

enum class Level { error = 0, warn = 1, info = 2, debug = 3 };

void set_level(std::string_view name);
bool enabled(Level level);
void log(Level level, std::string_view message);

}  // namespace korval::observe
