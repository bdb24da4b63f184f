// select= : the tree of columns, casts, JSON paths and embedded relations
// (protocol §2.3). Names are not checked here; the planner resolves them.
#include <optional>
#include <string>
#include <utility>

#include "rest/api_request.hpp"
#include "rest/grammar.hpp"

namespace korval::rest {
namespace {

using grammar::Cursor;

// Limit on embed nesting; depth counts open parentheses, with the top-level list at 0.
constexpr int kMaxDepth = 32;
constexpr std::string_view kItemExpected = "\"...\", field name (* or [a..z0..9_$]) or \"*\"";

Result<std::vector<SelectItem>> select_forest(Cursor& c, int depth);

// Builds the "expected" text for a bad token: at depth 0 an item may be followed by ',' or the
// end, inside parentheses by ')' or ','; before prefixes extra alternatives.
std::string end_expected(int depth, std::string_view before) {
  std::string out(before);
  out += depth == 0 ? "\",\" or end of input" : "\")\" or \",\"";
  return out;
}

// ('!' (inner | left | hint))*, at most one join type and one hint.
Status embed_hints(Cursor& c, EmbedSelect& embed) {
  // Join type and hint are tracked separately, so "!inner!fk" parses while "!inner!left" or two
  // hints fail, pointing at the second '!'. Any word other than inner or left is taken as a hint.
  bool join_given = false;
  while (c.peek() == '!') {
    const std::size_t bang = c.pos();
    c.advance();
    KORVAL_TRY_ASSIGN(word, grammar::field_name(c));
    if (word == "inner" || word == "left") {
      if (join_given) return c.unexpected_at(bang, "\"(\"");
      join_given = true;
      embed.inner = word == "inner";
    } else {
      if (embed.hint) return c.unexpected_at(bang, "\"(\"");
      embed.hint = std::move(word);
    }
  }
  return ok_status();
}

Result<SelectItem> embed_rest(Cursor& c, EmbedSelect embed, int depth) {
  KORVAL_TRY(embed_hints(c, embed));
  c.skip_spaces();
  if (!c.accept('(')) return c.unexpected("\"!\" or \"(\"");
  // Checked before recursing: an embed at depth 31 may open level 32, but a '(' at depth 32 fails.
  if (depth + 1 > kMaxDepth) return c.failure_at(c.pos(), "select is nested too deeply");
  KORVAL_TRY_ASSIGN(items, select_forest(c, depth + 1));
  embed.items = std::move(items);
  return SelectItem{std::move(embed)};
}

Result<SelectItem> select_item(Cursor& c, int depth) {
  c.skip_spaces();
  // A spread embed is parsed in full here; only the planner rejects it.
  if (c.accept("...")) {
    EmbedSelect embed;
    embed.spread = true;
    KORVAL_TRY_ASSIGN(relation, grammar::field_name(c));
    embed.relation = std::move(relation);
    return embed_rest(c, std::move(embed), depth);
  }
  if (c.accept('*')) {
    c.skip_spaces();
    // After '*' only the end, ',' or, when nested, ')' may follow, so "*,id" parses and "*id"
    // fails.
    if (!c.at_end() && c.peek() != ',' && !(depth > 0 && c.peek() == ')')) {
      return c.unexpected(end_expected(depth, ""));
    }
    return SelectItem{StarSelect{}};
  }
  KORVAL_TRY_ASSIGN(first, grammar::field_name(c, kItemExpected));
  std::optional<std::string> alias;
  std::string name = std::move(first);
  // A single ':' introduces an alias while "::" is a cast, so "n:name" renames and "name::text"
  // casts.
  if (c.peek() == ':' && c.peek(1) != ':') {
    c.advance();
    c.skip_spaces();
    alias = std::move(name);
    KORVAL_TRY_ASSIGN(second, grammar::field_name(c));
    name = std::move(second);
  }
  // A following '!' or '(' turns the name into an embed, so aliases apply to embeds too; JSON
  // paths and casts are read only for columns.
  if (c.peek() == '!' || c.peek() == '(') {
    EmbedSelect embed;
    embed.relation = std::move(name);
    embed.alias = std::move(alias);
    return embed_rest(c, std::move(embed), depth);
  }
  ColumnSelect column;
  column.name = std::move(name);
  column.alias = std::move(alias);
  KORVAL_TRY_ASSIGN(path, grammar::json_path(c));
  column.json_path = std::move(path.keys);
  column.json_path_as_text = path.as_text;
  if (c.accept("::")) {
    KORVAL_TRY_ASSIGN(cast, grammar::identifier(c, "letter or digit"));
    column.cast = std::move(cast);
  }
  c.skip_spaces();
  if (!c.at_end() && c.peek() != ',' && !(depth > 0 && c.peek() == ')')) {
    return c.unexpected(end_expected(depth, "\"->>\", \"->\", \"::\", \"!\", \"(\", "));
  }
  return SelectItem{std::move(column)};
}

// item (',' item)* — at depth > 0 closed by ')', which may also follow '(' at once.
Result<std::vector<SelectItem>> select_forest(Cursor& c, int depth) {
  std::vector<SelectItem> items;
  c.skip_spaces();
  // "rel()" yields an empty item list, which the planner expands like "*".
  if (depth > 0 && c.accept(')')) {
    c.skip_spaces();
    return items;
  }
  while (true) {
    KORVAL_TRY_ASSIGN(item, select_item(c, depth));
    items.push_back(std::move(item));
    c.skip_spaces();
    if (!c.accept(',')) break;
  }
  if (depth > 0) {
    if (!c.accept(')')) return c.unexpected("\",\" or \")\"");
    c.skip_spaces();
  } else if (!c.at_end()) {
    return c.unexpected("\",\" or end of input");
  }
  return items;
}

}  // namespace

Result<std::vector<SelectItem>> parse_select(std::string_view text) {
  // A blank or tab-and-space-only select gives an empty list, planned as all visible columns; the
  // Cursor description carries the whole text for error messages.
  if (text.find_first_not_of(" \t") == std::string_view::npos) return std::vector<SelectItem>{};
  Cursor c(text, "select parameter (" + std::string(text) + ")");
  return select_forest(c, 0);
}

}  // namespace korval::rest
