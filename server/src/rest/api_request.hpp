// The PostgREST request model: what a /rest/v1 call asks for, before any schema
// lookup. parse_api_request() turns the decoded query string and headers into it;
// the planner checks names against the schema and the SQL builder renders it.
// Nothing here knows about SQL, sockets or tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "errors/error.hpp"

namespace korval::rest {

// ---- select= -------------------------------------------------------------

struct SelectItem;

// A column in a select list: `name`, `alias:name`, `name::type`, `data->a->>b`.
struct ColumnSelect {
  std::string name;                      // the column
  std::vector<std::string> json_path;    // keys after -> / ->>
  bool json_path_as_text = false;        // last arrow was ->>
  std::optional<std::string> alias;
  std::optional<std::string> cast;       // the text after ::
};

// An embedded relation: `alias:relation!hint!inner(select)`.
struct EmbedSelect {
  std::string relation;                  // table name, FK constraint or FK column
  std::optional<std::string> alias;
  std::optional<std::string> hint;       // !fk_name / !column
  bool inner = false;                    // !inner
  bool spread = false;                   // ...relation(...)
  std::vector<SelectItem> items;         // empty means `*`
};

struct StarSelect {};

struct SelectItem {
  std::variant<StarSelect, ColumnSelect, EmbedSelect> value;
};

// ---- filters -------------------------------------------------------------

enum class FilterOp {
  eq, neq, gt, gte, lt, lte,
  like, ilike,
  is,          // value is one of null/true/false/unknown (lower case after parse)
  in,          // values holds the list
  isdistinct,
};

// One `column=op.value` condition. `not.` prefixes set negate.
struct Filter {
  std::string column;
  std::vector<std::string> json_path;    // `data->>city=eq.x`
  bool json_path_as_text = false;
  FilterOp op = FilterOp::eq;
  bool negate = false;
  std::string value;                     // every op but `in`; like/ilike keep `*` (mapping is the SQL layer's)
  std::vector<std::string> values;       // `in` only, unquoted
};

struct LogicTree;

// A condition is either a leaf filter or a nested and()/or() group.
struct Condition {
  std::variant<Filter, std::shared_ptr<LogicTree>> value;
};

struct LogicTree {
  bool is_or = false;
  bool negate = false;                   // not.or=(...), not.and=(...)
  std::vector<Condition> children;
};

// ---- order, paging ---------------------------------------------------------

enum class NullsOrder { default_, first, last };

struct OrderTerm {
  std::string column;
  std::vector<std::string> json_path;
  bool json_path_as_text = false;
  std::optional<std::string> relation;   // order=clients(name).desc: ordered by a to-one embed's column
  bool descending = false;
  NullsOrder nulls = NullsOrder::default_;
};

// Everything that can be said about one level of the resource tree: the root
// (empty path) or an embed reached by its path of aliases/names ("sales",
// "sales.sale_items"). Filters, order and paging given as `sales.x=...` land here.
struct EmbedOptions {
  std::vector<std::string> path;         // empty for the root
  std::vector<Condition> conditions;     // ANDed together
  std::vector<OrderTerm> order;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
};

// ---- Prefer, Accept ------------------------------------------------------

enum class ReturnPreference { unspecified, minimal, representation, headers_only };
enum class CountPreference { none, exact, planned, estimated };
enum class Resolution { none, merge_duplicates, ignore_duplicates };
enum class MissingPreference { null_, default_ };

struct Preferences {
  ReturnPreference return_ = ReturnPreference::unspecified;
  CountPreference count = CountPreference::none;
  Resolution resolution = Resolution::none;
  MissingPreference missing = MissingPreference::null_;
  bool tx_rollback = false;
  std::optional<std::int64_t> max_affected;  // handling=strict + max-affected=N
};

enum class AcceptKind { json, single_object, csv, unsupported };

// ---- the whole request ----------------------------------------------------

enum class Method { get, head, post, patch, put, delete_ };

struct ApiRequest {
  Method method = Method::get;
  std::string table;                     // the path segment after /rest/v1/
  std::vector<SelectItem> select;        // empty select= or absent means `*`
  bool select_given = false;             // a select= parameter was present (mutations return nothing without it)
  std::vector<EmbedOptions> levels;      // levels[0] is the root; others by path
  std::optional<std::vector<std::string>> columns;      // columns= of inserts (unquoted)
  std::optional<std::vector<std::string>> on_conflict;  // on_conflict= of upserts
  Preferences prefer;
  AcceptKind accept = AcceptKind::json;
  std::string schema = "public";         // Accept-Profile / Content-Profile
};

// One decoded query-string pair, in the order it arrived. Keys may repeat.
using QueryParam = std::pair<std::string, std::string>;

// Splits a raw query string on '&', then form-decodes each key and value
// ('+' is a space, %XX a byte). Malformed escapes are kept literally.
std::vector<QueryParam> decode_query_string(std::string_view raw);

// Headers the parser reads; absent ones are empty. `prefer` holds every
// Prefer header joined with ','.
struct RequestHeaders {
  std::string accept;
  std::string prefer;
  std::string accept_profile;
  std::string content_profile;
};

// Parses the PostgREST grammar of a /rest/v1/<table> request. Errors are
// PGRST100 (with the position in `message` like PostgREST: "\"failed to parse
// select parameter (...)\" (line 1, column 7)") and PGRST106/107 for profiles
// and Accept. Unknown query keys that are not filters of the form op.value
// are a PGRST100 too.
Result<ApiRequest> parse_api_request(Method method, std::string table,
                                     const std::vector<QueryParam>& params,
                                     const RequestHeaders& headers);

// Pieces exposed for unit tests and for the RPC endpoint.
Result<std::vector<SelectItem>> parse_select(std::string_view text);
Result<Condition> parse_filter(std::string_view column_key, std::string_view value);
Result<LogicTree> parse_logic_tree(bool is_or, bool negate, std::string_view value);
Result<std::vector<OrderTerm>> parse_order(std::string_view text);
Preferences parse_prefer(std::string_view header);
// The first supported media type of an Accept header (empty, */*, application/json
// → json); `unsupported` when none is: the caller answers errors::unsupported_accept.
AcceptKind parse_accept(std::string_view header);
// Accept-Profile / Content-Profile: empty or "public", else PGRST106.
Status check_profile(const RequestHeaders& headers);

}  // namespace korval::rest
