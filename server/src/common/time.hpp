// Calendar dates and timestamps in the forms the API reads and writes:
// "2024-05-01" and "2024-05-01T10:20:30.123456+00:00" (always UTC on output).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korval {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

std::optional<CalendarDate> parse_calendar_date(std::string_view text);
// ISO 8601 / PostgreSQL input: a date, optionally "T" or " " and a time with
// optional fraction and zone (Z, ±HH, ±HHMM, ±HH:MM). Microseconds since 1970, UTC.
std::optional<std::int64_t> parse_timestamp(std::string_view text);
std::string format_timestamp(std::int64_t micros_since_epoch);
// Now, in microseconds since 1970, and as API text.
std::int64_t now_micros();
std::string now_timestamp();
std::int64_t days_from_civil(int y, int m, int d);

}  // namespace korval
