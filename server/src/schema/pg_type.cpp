/*
 * Maps declared column types to PgType and converts request values into a db::SqlValue of the
 * matching kind. convert_text dispatches text input to one parser per type; all but text and jsonb
 * trim surrounding whitespace, and failures become invalid_text with a PostgreSQL-style type name.
 * convert_json routes JSON strings through the same parsers and checks numbers and booleans
 * against the target type directly. json_output_expression gives the SQL that renders a stored
 * column back as JSON.
 */
#include "schema/pg_type.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/time.hpp"
#include "common/uuid.hpp"

namespace korval::schema {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

ApiError invalid(PgType type, std::string_view text) {
  std::string name(pg_type_name(type));
  // Errors name timestamptz as "timestamp with time zone" and jsonb as "json".
  if (type == PgType::timestamptz) name = "timestamp with time zone";
  if (type == PgType::jsonb) name = "json";
  return errors::invalid_text(name, std::string(text));
}

Result<db::SqlValue> parse_integer(std::string_view raw) {
  auto text = trim(raw);
  std::int64_t value = 0;
  const char* begin = text.data();
  // from_chars rejects a leading '+', so it is skipped; empty text, overflow or trailing
  // characters fail, so " 42 " gives 42 and "4x" fails.
  if (!text.empty() && text.front() == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return invalid(PgType::integer, raw);
  return db::SqlValue{value};
}

Result<db::SqlValue> parse_numeric(std::string_view raw) {
  auto text = trim(raw);
  // Digits, one optional sign, one decimal point, an optional exponent: no
  // hexadecimal, infinities or NaN, which strtod would take.
  bool digit_seen = false;
  // Only the character set is checked here; a malformed order such as "1-2" is caught below when
  // strtod stops before the end.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) digit_seen = true;
    else if (c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E') continue;
    else return invalid(PgType::numeric, raw);
  }
  if (!digit_seen) return invalid(PgType::numeric, raw);
  std::string copy(text);
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return invalid(PgType::numeric, raw);
  // Text without '.' or an exponent that fits int64 stays an integer: "12" gives 12, "12.0" a
  // double, and a 20-digit value overflows from_chars and stays a double.
  if (copy.find_first_of(".eE") == std::string::npos) {
    std::int64_t whole = 0;
    auto [ptr, ec] = std::from_chars(copy.data() + (copy[0] == '+' ? 1 : 0), copy.data() + copy.size(), whole);
    if (ec == std::errc() && ptr == copy.data() + copy.size()) return db::SqlValue{whole};
  }
  return db::SqlValue{value};
}

Result<db::SqlValue> parse_boolean(std::string_view raw) {
  auto text = lower(trim(raw));
  // Matching is case-insensitive after trimming, and booleans are stored as 1 or 0.
  if (text == "t" || text == "true" || text == "yes" || text == "y" || text == "on" || text == "1")
    return db::SqlValue{std::int64_t{1}};
  if (text == "f" || text == "false" || text == "no" || text == "n" || text == "off" || text == "0")
    return db::SqlValue{std::int64_t{0}};
  return invalid(PgType::boolean, raw);
}

Result<db::SqlValue> parse_uuid(std::string_view raw) {
  auto normalized = normalize_uuid(trim(raw));
  if (normalized.empty()) return invalid(PgType::uuid, raw);
  return db::SqlValue{normalized};
}

Result<db::SqlValue> parse_date(std::string_view raw) {
  auto text = trim(raw);
  auto date = parse_calendar_date(text.substr(0, 10));
  // A date is exactly ten characters, or longer with 'T' or ' ' at position ten and a whole string
  // that parse_timestamp accepts; the time part is checked, then dropped.
  bool rest_ok = text.size() == 10 || (text.size() > 10 && (text[10] == 'T' || text[10] == ' '));
  if (!date || !rest_ok) return invalid(PgType::date, raw);
  if (text.size() > 10 && !parse_timestamp(text)) return invalid(PgType::date, raw);
  return db::SqlValue{std::string(text.substr(0, 10))};
}

Result<db::SqlValue> parse_timestamptz(std::string_view raw) {
  auto micros = parse_timestamp(trim(raw));
  if (!micros) return invalid(PgType::timestamptz, raw);
  // Stored in format_timestamp's form, so the same instant written in different notations gives
  // the same text.
  return db::SqlValue{format_timestamp(*micros)};
}

Result<db::SqlValue> parse_json_text(std::string_view raw) {
  auto parsed = nlohmann::json::parse(raw, nullptr, false);
  if (parsed.is_discarded()) return invalid(PgType::jsonb, raw);
  // The parsed value is dumped again, so it is stored in nlohmann's compact form.
  return db::SqlValue{parsed.dump()};
}

}  // namespace

PgType pg_type_from_declared(std::string_view declared) {
  auto t = lower(declared);
  if (t == "uuid") return PgType::uuid;
  if (t == "integer" || t == "int" || t == "bigint" || t == "smallint") return PgType::integer;
  // The "numeric(" prefix covers precision forms; any unrecognised declaration falls to text.
  if (t == "numeric" || t == "real" || t == "double precision" || t.rfind("numeric(", 0) == 0) return PgType::numeric;
  if (t == "boolean" || t == "bool") return PgType::boolean;
  if (t == "date") return PgType::date;
  if (t == "timestamptz" || t == "timestamp with time zone") return PgType::timestamptz;
  if (t == "jsonb" || t == "json") return PgType::jsonb;
  return PgType::text;
}

std::string_view pg_type_name(PgType type) {
  switch (type) {
    case PgType::uuid: return "uuid";
    case PgType::text: return "text";
    case PgType::integer: return "integer";
    case PgType::numeric: return "numeric";
    case PgType::boolean: return "boolean";
    case PgType::date: return "date";
    case PgType::timestamptz: return "timestamptz";
    case PgType::jsonb: return "jsonb";
  }
  return "text";
}

Result<db::SqlValue> convert_text(PgType type, std::string_view text) {
  switch (type) {
    case PgType::text: return db::SqlValue{std::string(text)};
    case PgType::uuid: return parse_uuid(text);
    case PgType::integer: return parse_integer(text);
    case PgType::numeric: return parse_numeric(text);
    case PgType::boolean: return parse_boolean(text);
    case PgType::date: return parse_date(text);
    case PgType::timestamptz: return parse_timestamptz(text);
    case PgType::jsonb: return parse_json_text(text);
  }
  return db::SqlValue{std::string(text)};
}

Result<db::SqlValue> convert_json(PgType type, const nlohmann::json& value) {
  // JSON null becomes an empty SqlValue for every type, before any type check.
  if (value.is_null()) return db::SqlValue{};
  // Any JSON value is accepted for jsonb, so a string arrives with its quotes as a JSON string
  // literal.
  if (type == PgType::jsonb) return db::SqlValue{value.dump()};
  if (value.is_string()) return convert_text(type, value.get_ref<const std::string&>());
  // A non-string value for a text column is stored as its JSON text: 5 becomes "5", true becomes
  // "true".
  if (type == PgType::text) return db::SqlValue{value.dump()};
  if (value.is_boolean()) {
    if (type == PgType::boolean) return db::SqlValue{std::int64_t{value.get<bool>() ? 1 : 0}};
    return invalid(type, value.dump());
  }
  if (value.is_number_integer()) {
    if (type == PgType::integer || type == PgType::numeric) return db::SqlValue{value.get<std::int64_t>()};
    // Goes through parse_boolean on the number's text, so 1 and 0 pass and 2 fails.
    if (type == PgType::boolean) return parse_boolean(value.dump());
    return invalid(type, value.dump());
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (type == PgType::numeric) return db::SqlValue{d};
    // A float becomes an integer only when whole and below 9.2e18, under the int64 limit of about
    // 9.22e18: 3.0 gives 3, 3.5 fails.
    if (type == PgType::integer && std::trunc(d) == d && std::fabs(d) < 9.2e18)
      return db::SqlValue{static_cast<std::int64_t>(d)};
    return invalid(type, value.dump());
  }
  return invalid(type, value.dump());
}

std::string json_output_expression(PgType type, const std::string& qualified_column) {
  switch (type) {
    case PgType::boolean:
      // The stored value is tested as a truth value, giving JSON true or false, while NULL stays
      // NULL instead of becoming false.
      return "CASE WHEN " + qualified_column + " IS NULL THEN NULL WHEN " + qualified_column +
             " THEN json('true') ELSE json('false') END";
    case PgType::jsonb:
      return "json(" + qualified_column + ")";
    default:
      return qualified_column;
  }
}

}  // namespace korval::schema
