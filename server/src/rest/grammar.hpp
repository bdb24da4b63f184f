// Shared pieces of the PostgREST query-string grammar: a cursor over one
// parameter value that words its errors the way PostgREST's parsers do
// ("failed to parse X (text)" (line 1, column N) + unexpected/expecting), and the
// productions several parameters share: field names, JSON paths, quoted values,
// `in.(…)` lists and operator expressions. The parameter parsers themselves are in
// select_parser.cpp, filter_parser.cpp and api_request.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "errors/error.hpp"
#include "rest/api_request.hpp"

namespace korval::rest::grammar {

class Cursor {
 public:
  // `what` names the parameter for messages, e.g. "select parameter (id,,name)".
  Cursor(std::string_view text, std::string what) : text_(text), what_(std::move(what)) {}

  std::string_view text() const { return text_; }
  std::size_t pos() const { return pos_; }
  void seek(std::size_t at) { pos_ = at; }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool looking_at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  bool accept(std::string_view s);
  bool accept(char c);
  void advance(std::size_t n = 1) { pos_ += n; }
  void skip_spaces();  // ' ' and '\t', what the client may leave around separators

  // "unexpected <char at `at`> expecting <expecting>"
  ApiError unexpected_at(std::size_t at, std::string_view expecting) const;
  ApiError unexpected(std::string_view expecting) const { return unexpected_at(pos_, expecting); }
  // A free-form details text at `at` ("unknown single value operator noop").
  ApiError failure_at(std::size_t at, std::string details) const;

 private:
  std::string_view text_;
  std::string what_;
  std::size_t pos_ = 0;
};

inline constexpr std::string_view kFieldNameExpected = "field name (* or [a..z0..9_$])";

bool is_identifier_char(char c);

// name := '"' (char | '\' char)* '"' | identifier ('-' identifier)*   ('-' not before '>')
Result<std::string> field_name(Cursor& c, std::string_view expecting = kFieldNameExpected);
// The identifier after `::` (letters, digits, _, $, inner spaces).
Result<std::string> identifier(Cursor& c, std::string_view expecting);
// '"' … '"' with backslash escapes; the cursor is on the opening quote. Fails
// without moving when the quote is not closed.
bool quoted_value(Cursor& c, std::string& out);

struct JsonPath {
  std::vector<std::string> keys;
  bool as_text = false;  // last arrow was ->>
};
// ('->' key | '->>' key)*; array indexes are kept as their digits ("0", "-1").
Result<JsonPath> json_path(Cursor& c);

// A query key: `col`, `col->a->>b`, `embed.col`, `a.b.limit`.
struct TreePath {
  std::vector<std::string> path;  // embed path, may be empty
  std::string name;               // the last segment
  JsonPath json;
};
Result<TreePath> tree_path(std::string_view key);

// `(a,"b,c",d)`: the cursor is before the optional spaces and the '('.
Result<std::vector<std::string>> in_list(Cursor& c);

// The value grammar after the operator: the rest of the text for a plain
// filter, or a quoted/{…}/raw value that ends at ',' or ')' inside and()/or().
enum class ValueMode { rest_of_input, logic };

// [not.] (in.list | is.trilean | op.value), into the op/negate/value(s) of `out`.
Status op_expr(Cursor& c, ValueMode mode, Filter& out);

// The filter `key=value` of a query string, its embed path left to the caller.
Result<Filter> filter_from(const TreePath& key, std::string_view value);

}  // namespace korval::rest::grammar
