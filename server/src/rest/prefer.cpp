// The request headers that shape a /rest/v1 answer: Prefer tokens (§2.4), the
// Accept media type and the schema profile headers. Unknown Prefer tokens are
// ignored, as PostgREST's lenient handling does.
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

#include "rest/api_request.hpp"

namespace korval::rest {
namespace {

std::string_view trim(std::string_view s) {
  // Only spaces and tabs are stripped; a blank string yields an empty view.
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

template <typename F>
void for_each_item(std::string_view list, F&& f) {
  while (true) {
    const auto comma = list.find(',');
    const std::string_view item = trim(list.substr(0, comma));
    if (!item.empty()) f(item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

Preferences parse_prefer(std::string_view header) {
  Preferences prefs;
  bool return_given = false, count_given = false, resolution_given = false, missing_given = false;
  bool tx_given = false, strict = false;
  std::optional<std::int64_t> max_affected;
  for_each_item(header, [&](std::string_view token) {
    const auto eq = token.find('=');
    // Tokens without '=' are ignored.
    if (eq == std::string_view::npos) return;
    const std::string_view key = trim(token.substr(0, eq));
    const std::string_view value = trim(token.substr(eq + 1));
    // The first occurrence of a preference wins.
    if (key == "return" && !return_given) {
      // An unknown value returns before the flag is set, so "return=bogus, return=minimal" still
      // picks minimal.
      if (value == "minimal") prefs.return_ = ReturnPreference::minimal;
      else if (value == "representation") prefs.return_ = ReturnPreference::representation;
      else if (value == "headers-only") prefs.return_ = ReturnPreference::headers_only;
      else return;
      return_given = true;
    } else if (key == "count" && !count_given) {
      if (value == "exact") prefs.count = CountPreference::exact;
      else if (value == "planned") prefs.count = CountPreference::planned;
      else if (value == "estimated") prefs.count = CountPreference::estimated;
      else return;
      count_given = true;
    } else if (key == "resolution" && !resolution_given) {
      if (value == "merge-duplicates") prefs.resolution = Resolution::merge_duplicates;
      else if (value == "ignore-duplicates") prefs.resolution = Resolution::ignore_duplicates;
      else return;
      resolution_given = true;
    } else if (key == "missing" && !missing_given) {
      if (value == "default") prefs.missing = MissingPreference::default_;
      else if (value == "null") prefs.missing = MissingPreference::null_;
      else return;
      missing_given = true;
    } else if (key == "tx" && !tx_given) {
      if (value == "rollback") prefs.tx_rollback = true;
      else if (value == "commit") prefs.tx_rollback = false;
      else return;
      tx_given = true;
    } else if (key == "handling") {
      // Any strict occurrence turns strict handling on; a later lenient value does not turn it
      // off.
      if (value == "strict") strict = true;
    } else if (key == "max-affected" && !max_affected) {
      std::int64_t n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The whole value must be a non-negative integer; an invalid one leaves it unset, so a later
      // occurrence can still set it.
      if (ec == std::errc{} && ptr == value.data() + value.size() && n >= 0) max_affected = n;
    }
  });
  // max-affected only counts under handling=strict, as in PostgREST.
  if (strict) prefs.max_affected = max_affected;
  return prefs;
}

AcceptKind parse_accept(std::string_view header) {
  // A missing or blank Accept header means a JSON array.
  if (trim(header).empty()) return AcceptKind::json;
  bool any = false;
  AcceptKind found = AcceptKind::unsupported;
  for_each_item(header, [&](std::string_view media) {
    any = true;
    // The first recognised media type wins; later ones are skipped.
    if (found != AcceptKind::unsupported) return;
    // Parameters after ';' are dropped and the type is lower-cased, so "Application/JSON; q=0.9"
    // matches application/json.
    const std::string type = lower(trim(media.substr(0, media.find(';'))));
    if (type == "*/*" || type == "application/json" || type == "application/*" ||
        type == "application/vnd.pgrst.array+json" || type == "application/vnd.pgrst.array") {
      found = AcceptKind::json;
    } else if (type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object") {
      found = AcceptKind::single_object;
    } else if (type == "text/csv") {
      found = AcceptKind::csv;
    }
  });
  // A header of only commas gives no items and falls back to JSON; items with no recognised type
  // give unsupported.
  return any ? found : AcceptKind::json;
}

Status check_profile(const RequestHeaders& headers) {
  for (const std::string* profile : {&headers.accept_profile, &headers.content_profile}) {
    const std::string_view name = trim(*profile);
    // Only "public" or an absent profile passes; any other schema name is refused.
    if (!name.empty() && name != "public") return errors::schema_not_exposed(std::string(name));
  }
  return ok_status();
}

}  // namespace korval::rest
