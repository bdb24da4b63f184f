// parse_api_request: sorts the query parameters of a /rest/v1/<table> call into
// the request model — reserved keys (select, columns, on_conflict, [path.]order,
// limit, offset, and, or) and filters on the root or an embed — then reads the
// headers. The grammar of each value lives in the *_parser.cpp files.
#include <charconv>
#include <memory>
#include <string>
#include <utility>

#include "rest/api_request.hpp"
#include "rest/grammar.hpp"

namespace korval::rest {
namespace {

// Returns the level whose path equals `path`, appending a new one if none does. The reference
// stays valid only until the next push_back into levels, so callers use it at once.
EmbedOptions& level_for(ApiRequest& request, const std::vector<std::string>& path) {
  for (EmbedOptions& level : request.levels) {
    if (level.path == path) return level;
  }
  EmbedOptions level;
  level.path = path;
  request.levels.push_back(std::move(level));
  return request.levels.back();
}

// Only ASCII digits are allowed, with no sign or spaces. For example, "12x" fails at column 3
// expecting a digit or end of input, "" fails at column 1 expecting a digit, and a digit run past
// int64 fails as too large.
Result<std::int64_t> non_negative(std::string_view name, std::string_view value) {
  grammar::Cursor c(value, std::string(name) + " parameter (" + std::string(value) + ")");
  std::size_t i = 0;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  if (i == 0 || i < value.size()) {
    c.seek(i);
    return c.unexpected(i == 0 ? "digit" : "digit or end of input");
  }
  std::int64_t n = 0;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc{} || ptr != value.data() + value.size()) {
    return c.failure_at(0, "the number is too large");
  }
  return n;
}

// `"a","b"` (as supabase-js sends columns=) or `a,b`.
Result<std::vector<std::string>> name_list(std::string_view name, std::string_view value) {
  grammar::Cursor c(value, std::string(name) + " parameter (" + std::string(value) + ")");
  std::vector<std::string> names;
  while (true) {
    c.skip_spaces();
    // field_name also takes a quoted name, which is how supabase-js columns lists parse.
    KORVAL_TRY_ASSIGN(field, grammar::field_name(c));
    names.push_back(std::move(field));
    c.skip_spaces();
    if (c.accept(',')) continue;
    if (c.at_end()) break;
    return c.unexpected("\",\" or end of input");
  }
  return names;
}

Status add_param(ApiRequest& request, const std::string& key, const std::string& value) {
  // tree_path splits the key into an embed path, a final name and a JSON path; for example,
  // "sales.order" gives path [sales] and name order.
  KORVAL_TRY_ASSIGN(key_path, grammar::tree_path(key));
  // A key with a JSON path, such as order->a, is never reserved and falls through to the filter
  // case.
  if (key_path.json.keys.empty()) {
    const std::string& last = key_path.name;
    if (last == "order") {
      KORVAL_TRY_ASSIGN(terms, parse_order(value));
      auto& order = level_for(request, key_path.path).order;
      // Repeated order keys for one level append their terms rather than replacing them.
      order.insert(order.end(), std::make_move_iterator(terms.begin()), std::make_move_iterator(terms.end()));
      return ok_status();
    }
    if (last == "limit" || last == "offset") {
      KORVAL_TRY_ASSIGN(n, non_negative(last, value));
      EmbedOptions& level = level_for(request, key_path.path);
      (last == "limit" ? level.limit : level.offset) = n;
      return ok_status();
    }
    if (last == "and" || last == "or") {
      // `not.or`, `sales.not.or`: "not" anywhere in the path negates the group.
      std::vector<std::string> path;
      bool negate = false;
      // "not" is removed from the path wherever it appears; for example, sales.not.or gives path
      // [sales] with negate set.
      for (std::string& segment : key_path.path) {
        if (segment == "not") negate = true;
        else path.push_back(std::move(segment));
      }
      KORVAL_TRY_ASSIGN(tree, parse_logic_tree(last == "or", negate, value));
      level_for(request, path).conditions.push_back(
          Condition{std::make_shared<LogicTree>(std::move(tree))});
      return ok_status();
    }
  }
  // Any other key is a filter, and its value must be op.value or an error is returned.
  KORVAL_TRY_ASSIGN(filter, grammar::filter_from(key_path, value));
  level_for(request, key_path.path).conditions.push_back(Condition{std::move(filter)});
  return ok_status();
}

}  // namespace

Result<ApiRequest> parse_api_request(Method method, std::string table,
                                     const std::vector<QueryParam>& params,
                                     const RequestHeaders& headers) {
  // Profiles are checked before any parameter, so a bad profile is reported even when the query is
  // also malformed.
  KORVAL_TRY(check_profile(headers));
  ApiRequest request;
  request.method = method;
  request.table = std::move(table);
  // levels[0] is the root, and level_for finds it for keys without a path because its path is
  // empty.
  request.levels.emplace_back();
  bool columns_seen = false;
  bool on_conflict_seen = false;
  for (const auto& [key, value] : params) {
    // Empty keys, such as those from "&&" in the query string, are ignored.
    if (key.empty()) continue;
    // Reserved keys: the first occurrence counts, as in PostgREST.
    if (key == "select") {
      if (request.select_given) continue;
      request.select_given = true;
      KORVAL_TRY_ASSIGN(select, parse_select(value));
      request.select = std::move(select);
    } else if (key == "columns") {
      if (columns_seen) continue;
      columns_seen = true;
      KORVAL_TRY_ASSIGN(columns, name_list("columns", value));
      request.columns = std::move(columns);
    } else if (key == "on_conflict") {
      if (on_conflict_seen) continue;
      on_conflict_seen = true;
      KORVAL_TRY_ASSIGN(on_conflict, name_list("on_conflict", value));
      request.on_conflict = std::move(on_conflict);
    } else {
      KORVAL_TRY(add_param(request, key, value));
    }
  }
  request.prefer = parse_prefer(headers.prefer);
  request.accept = parse_accept(headers.accept);
  // Accept is checked only after every parameter has parsed, so a query error takes precedence
  // over an Accept error.
  if (request.accept == AcceptKind::unsupported) {
    return errors::unsupported_accept(std::string(headers.accept));
  }
  return request;
}

}  // namespace korval::rest
