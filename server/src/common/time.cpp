/*
 * Converts between calendar dates, ISO-8601-style timestamp text and microseconds since the Unix
 * epoch in UTC. parse_timestamp validates the date part with parse_calendar_date, turns it into
 * days with days_from_civil, and adds the time of day minus any offset. format_timestamp goes the
 * other way through civil_from_days and always writes UTC with six fraction digits.
 */
#include "common/time.hpp"

#include <chrono>
#include <cstdio>

namespace korval {
namespace {

// Reads exactly count ASCII digits at pos. It returns false when the text is too short or any
// character is not a digit.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Inverse of days_from_civil: it shifts day 0 to a March 1 and splits time into 400-year eras of
// 146097 days. Months are counted from March, so February and its leap day end the year.
void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  auto doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(year + (m <= 2));
}

}  // namespace

// Days from the Unix epoch to the given date; January and February count as months of the previous
// year. For year 1970, month 1, day 1: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
// 4*146097 + 135080 - 719468 = 0.
std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  auto yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<CalendarDate> parse_calendar_date(std::string_view text) {
  CalendarDate date;
  // Only the exact form of a four-digit year, then two-digit month and day, is accepted. Leap
  // years follow the Gregorian rule, so February 29 passes in a year divisible by 400 but not in
  // one divisible by 100 alone.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (!digits(text, 0, 4, date.year) || !digits(text, 5, 2, date.month) || !digits(text, 8, 2, date.day))
    return std::nullopt;
  if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  int max_day = month_days[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
  if (date.day > max_day) return std::nullopt;
  return date;
}

std::optional<std::int64_t> parse_timestamp(std::string_view text) {
  auto date = parse_calendar_date(text.substr(0, 10));
  if (!date) return std::nullopt;
  std::int64_t micros = days_from_civil(date->year, date->month, date->day) * 86400LL * 1000000LL;
  std::size_t pos = 10;
  // A bare date means midnight UTC.
  if (pos == text.size()) return micros;
  if (text[pos] != 'T' && text[pos] != ' ') return std::nullopt;
  ++pos;
  int hh = 0, mm = 0, ss = 0;
  // Minutes are required after the hour; seconds are optional.
  if (!digits(text, pos, 2, hh) || pos + 2 >= text.size() || text[pos + 2] != ':' || !digits(text, pos + 3, 2, mm))
    return std::nullopt;
  pos += 5;
  if (pos < text.size() && text[pos] == ':') {
    if (!digits(text, pos + 1, 2, ss)) return std::nullopt;
    pos += 3;
  }
  if (hh > 24 || mm > 59 || ss > 60) return std::nullopt;
  std::int64_t fraction = 0;
  // Up to six fraction digits are kept and right-padded, so '.5' adds 500000 microseconds. Further
  // digits are read but ignored.
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    ++pos;
    int count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (count < 6) fraction = fraction * 10 + (text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    for (int i = count; i < 6; ++i) fraction *= 10;
  }
  std::int64_t offset_seconds = 0;
  if (pos < text.size()) {
    char sign = text[pos];
    if (sign == 'Z' || sign == 'z') {
      ++pos;
    } else if (sign == '+' || sign == '-') {
      int oh = 0, om = 0;
      if (!digits(text, pos + 1, 2, oh)) return std::nullopt;
      pos += 3;
      if (pos < text.size() && text[pos] == ':') ++pos;
      if (pos < text.size()) {
        if (!digits(text, pos, 2, om)) return std::nullopt;
        pos += 2;
      }
      // The offset is subtracted to reach UTC, so 12:00+02:00 gives 10:00. The colon and the
      // minutes are optional, so +0530 and +05 are also read.
      offset_seconds = (oh * 3600 + om * 60) * (sign == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  if (pos != text.size()) return std::nullopt;
  micros += ((hh * 3600LL + mm * 60LL + ss) - offset_seconds) * 1000000LL + fraction;
  return micros;
}

std::string format_timestamp(std::int64_t micros) {
  // Floor division for negative values: -1 microseconds gives second -1 and fraction 999999, so
  // the output is the last microsecond before the epoch rather than a negative fraction.
  std::int64_t seconds = micros >= 0 ? micros / 1000000 : (micros - 999999) / 1000000;
  std::int64_t fraction = micros - seconds * 1000000;
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  std::int64_t rest = seconds - days * 86400;
  int y = 0, m = 0, d = 0;
  civil_from_days(days, y, m, d);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", y, m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60),
                static_cast<long long>(fraction));
  return buffer;
}

// Wall-clock time, which moves when the system clock is set, unlike the steady clock the rate
// limiter uses.
std::int64_t now_micros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string now_timestamp() { return format_timestamp(now_micros()); }

}  // namespace korval
