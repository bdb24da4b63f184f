// Filters (`col=op.value`), and()/or() trees and order= terms (protocol §2.2).
// Values stay untyped text; the SQL layer casts them to the column's type.
#include <memory>
#include <string>
#include <utility>

#include "rest/api_request.hpp"
#include "rest/grammar.hpp"

namespace korval::rest {
namespace {

using grammar::Cursor;

// Caps and()/or() nesting so that deeply nested input cannot recurse without bound.
constexpr int kMaxDepth = 32;

// Looks past an optional "not." for "and(" / "or(" (spaces allowed before '(').
bool at_group_start(const Cursor& c) {
  // The probe is a copy, so the real cursor is not moved. For example, "order.eq.1" matches "or",
  // but 'd' is not '(' and the child parses as a filter.
  Cursor probe = c;
  probe.accept("not.");
  if (!probe.accept("and") && !probe.accept("or")) return false;
  probe.skip_spaces();
  return probe.peek() == '(';
}

Result<std::shared_ptr<LogicTree>> logic_group(Cursor& c, int depth);

Result<Condition> logic_child(Cursor& c, int depth) {
  c.skip_spaces();
  if (at_group_start(c)) {
    // Each nested group adds one level, and going past kMaxDepth is reported at the group's start.
    if (depth + 1 > kMaxDepth) return c.failure_at(c.pos(), "logic tree is nested too deeply");
    KORVAL_TRY_ASSIGN(group, logic_group(c, depth + 1));
    return Condition{std::move(group)};
  }
  Filter filter;
  // This expecting text is shown when the child begins with neither a name nor a group.
  KORVAL_TRY_ASSIGN(name, grammar::field_name(
      c, "field name (* or [a..z0..9_$]), negation operator (not) or logic operator (and, or)"));
  filter.column = std::move(name);
  KORVAL_TRY_ASSIGN(path, grammar::json_path(c));
  filter.json_path = std::move(path.keys);
  filter.json_path_as_text = path.as_text;
  c.skip_spaces();
  // The '.' separates the column (and JSON path) from the operator.
  if (!c.accept('.')) return c.unexpected("\"->>\", \"->\" or delimiter (.)");
  // Logic mode makes the value stop at ',' or ')', so the enclosing group can continue.
  KORVAL_TRY(grammar::op_expr(c, grammar::ValueMode::logic, filter));
  return Condition{std::move(filter)};
}

// [not.] (and|or) '(' child (',' child)* ')'
Result<std::shared_ptr<LogicTree>> logic_group(Cursor& c, int depth) {
  auto tree = std::make_shared<LogicTree>();
  // "not." before the operator negates the whole group.
  tree->negate = c.accept("not.");
  if (c.accept("and")) {
    tree->is_or = false;
  } else if (c.accept("or")) {
    tree->is_or = true;
  } else {
    return c.unexpected("logic operator (and, or)");
  }
  c.skip_spaces();
  if (!c.accept('(')) return c.unexpected("\"(\"");
  while (true) {
    // The same depth is passed on, and logic_child adds one only when it opens a nested group.
    KORVAL_TRY_ASSIGN(child, logic_child(c, depth));
    tree->children.push_back(std::move(child));
    c.skip_spaces();
    if (c.accept(',')) continue;
    if (c.accept(')')) break;
    return c.unexpected("\",\" or \")\"");
  }
  // Spaces after ')' are consumed here, so the caller's end-of-input check tolerates them.
  c.skip_spaces();
  return tree;
}

// '\0' counts as a word end so that the scan also stops at the end of the text.
bool order_word_end(char ch) { return ch == '.' || ch == ',' || ch == ' ' || ch == '\t' || ch == '\0'; }

Status order_modifiers(Cursor& c, OrderTerm& term) {
  bool direction_given = false;
  bool nulls_given = false;
  // A direction may come once and only before nulls, and nulls ends the term. For example,
  // "a.desc.nullslast" is accepted, "a.nullsfirst.desc" fails at the second '.', and "a.asc.asc"
  // fails expecting nullsfirst or nullslast.
  while (c.peek() == '.') {
    if (nulls_given) return c.unexpected("\",\" or end of input");
    c.advance();
    const std::size_t start = c.pos();
    while (!c.at_end() && !order_word_end(c.peek())) c.advance();
    const std::string_view word = c.text().substr(start, c.pos() - start);
    if (!direction_given && (word == "asc" || word == "desc")) {
      direction_given = true;
      term.descending = word == "desc";
    } else if (word == "nullsfirst" || word == "nullslast") {
      nulls_given = true;
      term.nulls = word == "nullsfirst" ? NullsOrder::first : NullsOrder::last;
    } else {
      return c.unexpected_at(start, direction_given
                                        ? "\"nullsfirst\" or \"nullslast\""
                                        : "\"asc\", \"desc\", \"nullsfirst\" or \"nullslast\"");
    }
  }
  return ok_status();
}

}  // namespace

namespace grammar {

Result<Filter> filter_from(const TreePath& key, std::string_view value) {
  Filter filter;
  filter.column = key.name;
  filter.json_path = key.json.keys;
  filter.json_path_as_text = key.json.as_text;
  // Error columns count within the value alone, not the key.
  Cursor c(value, "filter (" + std::string(value) + ")");
  // rest_of_input gives the whole text after the operator's '.' to the value.
  KORVAL_TRY(op_expr(c, ValueMode::rest_of_input, filter));
  return filter;
}

}  // namespace grammar

Result<Condition> parse_filter(std::string_view column_key, std::string_view value) {
  KORVAL_TRY_ASSIGN(key, grammar::tree_path(column_key));
  // The RPC form allows no embed prefix; "sales.x" is rejected at column 1.
  if (!key.path.empty()) {
    Cursor c(column_key, "tree path (" + std::string(column_key) + ")");
    return c.failure_at(0, "an embedded resource path is not allowed here");
  }
  KORVAL_TRY_ASSIGN(filter, grammar::filter_from(key, value));
  return Condition{std::move(filter)};
}

Result<LogicTree> parse_logic_tree(bool is_or, bool negate, std::string_view value) {
  // Parsed as "or(…)" / "not.and(…)", as PostgREST does, so columns count from there.
  const std::string text = std::string(negate ? "not." : "") + (is_or ? "or" : "and") + std::string(value);
  Cursor c(text, "logic tree (" + std::string(value) + ")");
  KORVAL_TRY_ASSIGN(tree, logic_group(c, 0));
  if (!c.at_end()) return c.unexpected("end of input");
  // The shared tree is unique at this point, so its contents are moved out.
  return std::move(*tree);
}

Result<std::vector<OrderTerm>> parse_order(std::string_view text) {
  Cursor c(text, "order (" + std::string(text) + ")");
  std::vector<OrderTerm> terms;
  while (true) {
    c.skip_spaces();
    OrderTerm term;
    KORVAL_TRY_ASSIGN(name, grammar::field_name(c));
    // A '(' right after the name means the relation(column) form for ordering by an embed's
    // column.
    if (c.accept('(')) {
      term.relation = std::move(name);
      c.skip_spaces();
      KORVAL_TRY_ASSIGN(column, grammar::field_name(c));
      term.column = std::move(column);
    } else {
      term.column = std::move(name);
    }
    KORVAL_TRY_ASSIGN(path, grammar::json_path(c));
    term.json_path = std::move(path.keys);
    term.json_path_as_text = path.as_text;
    if (term.relation) {
      c.skip_spaces();
      // The relation form must close with ')' after any JSON path.
      if (!c.accept(')')) return c.unexpected("\"->>\", \"->\" or \")\"");
    }
    KORVAL_TRY(order_modifiers(c, term));
    terms.push_back(std::move(term));
    c.skip_spaces();
    if (c.accept(',')) continue;
    if (c.at_end()) break;
    return c.unexpected("delimiter (.), \",\" or end of input");
  }
  return terms;
}

}  // namespace korval::rest
