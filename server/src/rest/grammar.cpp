// The shared productions of the query grammar (see grammar.hpp). Positions are
// counted in code points from 1, as PostgREST's parsec parsers count them.
#include "rest/grammar.hpp"

#include <algorithm>
#include <utility>

namespace korval::rest::grammar {
namespace {

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so columns are code points. For
// example, in "éx" an offset of 2 is column 2.
int column_of(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  int column = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// Quotes the whole UTF-8 sequence at the offset, sized from its lead byte, and escapes '"' and
// '\'; any offset at or past the end reads "end of input".
std::string describe_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return "end of input";
  std::size_t len = 1;
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0xF0) len = 4;
  else if (lead >= 0xE0) len = 3;
  else if (lead >= 0xC0) len = 2;
  std::string out = "\"";
  for (char ch : text.substr(at, len)) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
  return out;
}

// Only spaces and tabs are stripped, and an all-blank string gives an empty result.
std::string trim_spaces(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A JSON key written without quotes: anything but ( ) : . , > and '-' before '>'.
bool is_json_key_char(const Cursor& c) {
  const char ch = c.peek();
  switch (ch) {
    // A '\0' inside the text is a key character; at the end it is not.
    case '\0': return !c.at_end();
    case '(': case ')': case ':': case '.': case ',': case '>': return false;
    case '-': return c.peek(1) != '>';
    default: return true;
  }
}

}  // namespace

// The cursor advances only on a full match, so a failed accept consumes nothing.
bool Cursor::accept(std::string_view s) {
  if (!looking_at(s)) return false;
  pos_ += s.size();
  return true;
}

bool Cursor::accept(char c) {
  if (at_end() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

void Cursor::skip_spaces() {
  while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

// An empty expecting string leaves only the "unexpected …" part in the details.
ApiError Cursor::unexpected_at(std::size_t at, std::string_view expecting) const {
  std::string details = "unexpected " + describe_at(text_, at);
  if (!expecting.empty()) {
    details += " expecting ";
    details += expecting;
  }
  return failure_at(at, std::move(details));
}

ApiError Cursor::failure_at(std::size_t at, std::string details) const {
  // PostgREST shows the parsec source name and position: "failed to parse X" (line 1, column N).
  return errors::parse_error(what_,
                             "\"failed to parse " + what_ + "\" (line 1, column " +
                                 std::to_string(column_of(text_, at)) + ")",
                             details);
}

// Spaces count as identifier characters so that names may contain them; identifier trims them at
// the edges. Every byte of 0x80 or above is accepted, so non-ASCII names pass through.
bool is_identifier_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) ||
         c == '_' || c == '$' || c == ' ';
}

// A backslash takes the next character literally. An unclosed quote rewinds the cursor to the
// opening quote, returns false and leaves out untouched.
bool quoted_value(Cursor& c, std::string& out) {
  const std::size_t start = c.pos();
  if (!c.accept('"')) return false;
  std::string value;
  while (!c.at_end()) {
    const char ch = c.peek();
    c.advance();
    if (ch == '"') {
      out = std::move(value);
      return true;
    }
    if (ch == '\\') {
      if (c.at_end()) break;
      value += c.peek();
      c.advance();
    } else {
      value += ch;
    }
  }
  c.seek(start);
  return false;
}

// For example, "  name  " returns "name".
Result<std::string> identifier(Cursor& c, std::string_view expecting) {
  const std::size_t start = c.pos();
  while (!c.at_end() && is_identifier_char(c.peek())) c.advance();
  // An empty match is an error at the current position with the caller's expecting text.
  if (c.pos() == start) return c.unexpected(expecting);
  return trim_spaces(c.text().substr(start, c.pos() - start));
}

Result<std::string> field_name(Cursor& c, std::string_view expecting) {
  if (c.peek() == '"') {
    std::string quoted;
    if (quoted_value(c, quoted)) return quoted;
    // An unclosed quote: report the end of input, where the closing quote was due.
    return c.unexpected_at(c.text().size(), "\"\\\"\"");
  }
  KORVAL_TRY_ASSIGN(first, identifier(c, expecting));
  std::string name = std::move(first);
  // A '-' joins identifiers into one name ("my-col"), but "->" is left for json_path.
  while (c.peek() == '-' && c.peek(1) != '>') {
    c.advance();
    KORVAL_TRY_ASSIGN(part, identifier(c, "letter or digit"));
    name += '-';
    name += part;
  }
  return name;
}

// Reads zero or more -> or ->> steps, and as_text reflects only the last arrow. Each key is an
// array index, a quoted key or an unquoted key.
Result<JsonPath> json_path(Cursor& c) {
  JsonPath path;
  while (c.looking_at("->")) {
    if (c.accept("->>")) {
      path.as_text = true;
    } else {
      c.advance(2);
      path.as_text = false;
    }
    // An array index: [-]digits, followed by the end of the field.
    const std::size_t start = c.pos();
    std::size_t i = 0;
    if (c.peek() == '-') ++i;
    std::size_t digits = 0;
    while (is_digit(c.peek(i))) {
      ++i;
      ++digits;
    }
    // Digits count as an index only when followed by the end, "->", "::", '.', ',' or ')'. For
    // example, "->-1" gives key "-1", while "->12abc" is read below as the unquoted key "12abc".
    if (digits > 0) {
      const std::string_view rest = c.text().substr(c.pos() + i);
      if (rest.empty() || rest.starts_with("->") || rest.starts_with("::") || rest[0] == '.' ||
          rest[0] == ',' || rest[0] == ')') {
        path.keys.emplace_back(c.text().substr(start, i));
        c.advance(i);
        continue;
      }
    }
    if (c.peek() == '"') {
      std::string quoted;
      // An unclosed quoted key is reported at the end of the text.
      if (!quoted_value(c, quoted)) return c.unexpected_at(c.text().size(), "\"\\\"\"");
      path.keys.push_back(std::move(quoted));
      continue;
    }
    while (is_json_key_char(c)) c.advance();
    // start still marks where the key begins, because nothing has been consumed since the arrow.
    std::string key = trim_spaces(c.text().substr(start, c.pos() - start));
    // For example, "a->" or "a->)" has an empty key, which is reported at the arrow's end.
    if (key.empty()) {
      c.seek(start);
      return c.unexpected("json key");
    }
    path.keys.push_back(std::move(key));
  }
  return path;
}

// For example, "sales.items.price->>x" gives path [sales, items], name price and JSON key x as
// text.
Result<TreePath> tree_path(std::string_view key) {
  Cursor c(key, "tree path (" + std::string(key) + ")");
  TreePath out;
  while (true) {
    KORVAL_TRY_ASSIGN(name, field_name(c));
    if (c.accept('.')) {
      out.path.push_back(std::move(name));
      continue;
    }
    out.name = std::move(name);
    break;
  }
  KORVAL_TRY_ASSIGN(json, json_path(c));
  out.json = std::move(json);
  // Anything left after the JSON path, such as a stray character, is an error.
  if (!c.at_end()) return c.unexpected("\"->>\", \"->\", delimiter (.) or end of input");
  return out;
}

// Parses "(a,b,…)". An element is quoted only if its closing quote is directly followed by ',' or
// ')'; otherwise the raw text up to the next ',' or ')' is used. Leading spaces are skipped only
// before the first element.
Result<std::vector<std::string>> in_list(Cursor& c) {
  c.skip_spaces();
  if (!c.accept('(')) return c.unexpected("\"(\"");
  c.skip_spaces();
  std::vector<std::string> values;
  bool any_quoted = false;
  while (true) {
    std::string element;
    bool quoted = false;
    const std::size_t start = c.pos();
    if (c.peek() == '"' && quoted_value(c, element)) {
      if (c.peek() == ',' || c.peek() == ')') {
        quoted = true;
      } else {
        c.seek(start);  // "a"b is raw text
      }
    }
    if (!quoted) {
      while (!c.at_end() && c.peek() != ',' && c.peek() != ')') c.advance();
      element = std::string(c.text().substr(start, c.pos() - start));
    }
    any_quoted = any_quoted || quoted;
    values.push_back(std::move(element));
    if (c.accept(',')) continue;
    break;
  }
  // A raw element that runs to the end of the text lands here without a closing ')'.
  if (!c.accept(')')) return c.unexpected("\",\" or \")\"");
  // Spaces before ')' belong to no element.
  if (!values.empty()) {
    std::string& last = values.back();
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.pop_back();
  }
  // `in.()` is the empty list (matches nothing); `in.("")` is one empty string.
  if (values.size() == 1 && values[0].empty() && !any_quoted) values.clear();
  return values;
}

namespace {

// The value of a filter inside and()/or(): "quoted" | {array literal} | raw up to , or ).
std::string logic_value(Cursor& c) {
  const std::size_t start = c.pos();
  if (c.peek() == '"') {
    std::string quoted;
    if (quoted_value(c, quoted) && (c.at_end() || c.peek() == ',' || c.peek() == ')')) return quoted;
    c.seek(start);
  }
  if (c.peek() == '{') {
    std::size_t i = 1;
    while (!c.at_end() && c.peek(i) != '\0' && c.peek(i) != '{' && c.peek(i) != '}') ++i;
    // For example, "{1,2}" is returned whole, so its comma does not end the filter.
    if (c.peek(i) == '}') {
      c.advance(i + 1);
      return std::string(c.text().substr(start, i + 1));
    }
  }
  while (!c.at_end() && c.peek() != ',' && c.peek() != ')') c.advance();
  return std::string(c.text().substr(start, c.pos() - start));
}

struct OperatorName {
  std::string_view name;
  FilterOp op;
};

// `in` and `is` are parsed before this lookup, so they are not listed.
constexpr OperatorName kOperators[] = {
    {"eq", FilterOp::eq},     {"neq", FilterOp::neq},     {"gt", FilterOp::gt},
    {"gte", FilterOp::gte},   {"lt", FilterOp::lt},       {"lte", FilterOp::lte},
    {"like", FilterOp::like}, {"ilike", FilterOp::ilike}, {"isdistinct", FilterOp::isdistinct},
};

// PostgREST operators this server does not implement yet.
constexpr std::string_view kUnsupported[] = {
    "cs", "cd", "ov", "sl", "sr", "nxr", "nxl", "adj", "match", "imatch",
    "fts", "plfts", "phfts", "wfts",
};

// For example, "fts(english)" is unsupported by its base name, and "like(any)" is unsupported
// because of its parenthesis.
bool is_unsupported(std::string_view op) {
  const auto paren = op.find('(');
  const std::string_view base = paren == std::string_view::npos ? op : op.substr(0, paren);
  if (std::find(std::begin(kUnsupported), std::end(kUnsupported), base) != std::end(kUnsupported)) {
    return true;
  }
  // like(any), ilike(all), …
  return paren != std::string_view::npos &&
         (base == "like" || base == "ilike" || base == "eq" || base == "neq" || base == "gt" ||
          base == "gte" || base == "lt" || base == "lte" || base == "match" || base == "imatch");
}

}  // namespace

Status op_expr(Cursor& c, ValueMode mode, Filter& out) {
  // The order of checks is not., then in., then is., then a general operator; "not." is taken
  // before any of them.
  out.negate = c.accept("not.");
  if (c.accept("in.")) {
    out.op = FilterOp::in;
    KORVAL_TRY_ASSIGN(values, in_list(c));
    out.values = std::move(values);
    // In logic mode the caller checks what follows, since ',' or ')' may come next.
    if (mode == ValueMode::rest_of_input) {
      c.skip_spaces();
      if (!c.at_end()) return c.unexpected("end of input");
    }
    return ok_status();
  }
  if (c.accept("is.")) {
    out.op = FilterOp::is;
    const std::size_t start = c.pos();
    std::string word;
    while (!c.at_end() && ((c.peek() >= 'a' && c.peek() <= 'z') || (c.peek() >= 'A' && c.peek() <= 'Z'))) {
      // OR-ing with 0x20 lowercases ASCII letters, so "NULL" is stored as "null".
      word += static_cast<char>(c.peek() | 0x20);
      c.advance();
    }
    // The word must be exactly one of the four, so "nullx" fails at the start of the word.
    if (word != "null" && word != "true" && word != "false" && word != "unknown") {
      return c.unexpected_at(start, "null or trilean value (unknown, true, false)");
    }
    if (mode == ValueMode::rest_of_input && !c.at_end()) return c.unexpected("end of input");
    out.value = std::move(word);
    return ok_status();
  }
  // op '.' value; the operator runs to the first '.'.
  const std::size_t start = c.pos();
  std::size_t end = start;
  const std::string_view text = c.text();
  // In logic mode the operator scan also stops at ',' or ')', so "a.eq)" fails at ')' expecting
  // the '.' delimiter.
  while (end < text.size() && text[end] != '.' &&
         !(mode == ValueMode::logic && (text[end] == ',' || text[end] == ')'))) {
    ++end;
  }
  if (end >= text.size() || text[end] != '.') {
    return c.unexpected_at(end, "delimiter (.)");
  }
  const std::string_view name = text.substr(start, end - start);
  c.seek(end + 1);
  const auto known = std::find_if(std::begin(kOperators), std::end(kOperators),
                                  [&](const OperatorName& o) { return o.name == name; });
  if (known == std::end(kOperators)) {
    if (is_unsupported(name)) {
      // Both operator errors point just past the '.', where the value would begin.
      return c.failure_at(c.pos(), "operator " + std::string(name) + " is not supported");
    }
    return c.failure_at(c.pos(), "unknown single value operator " + std::string(name));
  }
  out.op = known->op;
  if (mode == ValueMode::rest_of_input) {
    // rest_of_input keeps the value verbatim, dots included: for example, "eq.a.b" gives value
    // "a.b".
    out.value = std::string(text.substr(c.pos()));
    c.seek(text.size());
  } else {
    out.value = logic_value(c);
  }
  return ok_status();
}

}  // namespace korval::rest::grammar
