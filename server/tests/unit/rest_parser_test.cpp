// The PostgREST query grammar: query-string decoding, select=, filters,
// and()/or() trees, order=, reserved keys, Prefer/Accept/profile headers and the
// PGRST100 positions of malformed input (protocol §2.2, §2.3, §9.1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rest/api_request.hpp"

namespace korval::rest {
namespace {

// ---- helpers: render the model back to a compact text ------------------------

std::string render_path(const std::vector<std::string>& keys, bool as_text) {
  std::string out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out += (i + 1 == keys.size() && as_text) ? "->>" : "->";
    out += keys[i];
  }
  return out;
}

std::string render(const std::vector<SelectItem>& items);

std::string render(const SelectItem& item) {
  if (std::holds_alternative<StarSelect>(item.value)) return "*";
  if (const auto* col = std::get_if<ColumnSelect>(&item.value)) {
    std::string out;
    if (col->alias) out += *col->alias + ":";
    out += col->name + render_path(col->json_path, col->json_path_as_text);
    if (col->cast) out += "::" + *col->cast;
    return out;
  }
  const auto& embed = std::get<EmbedSelect>(item.value);
  std::string out = embed.spread ? "..." : "";
  if (embed.alias) out += *embed.alias + ":";
  out += embed.relation;
  if (embed.hint) out += "!" + *embed.hint;
  if (embed.inner) out += "!inner";
  return out + "(" + render(embed.items) + ")";
}

std::string render(const std::vector<SelectItem>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ",";
    out += render(item);
  }
  return out;
}

std::string op_name(FilterOp op) {
  switch (op) {
    case FilterOp::eq: return "eq";
    case FilterOp::neq: return "neq";
    case FilterOp::gt: return "gt";
    case FilterOp::gte: return "gte";
    case FilterOp::lt: return "lt";
    case FilterOp::lte: return "lte";
    case FilterOp::like: return "like";
    case FilterOp::ilike: return "ilike";
    case FilterOp::is: return "is";
    case FilterOp::in: return "in";
    case FilterOp::isdistinct: return "isdistinct";
  }
  return "?";
}

// column.op.value, with [v1|v2] for in lists and not. for negation.
std::string render(const Filter& f) {
  std::string out = f.column + render_path(f.json_path, f.json_path_as_text) + ".";
  if (f.negate) out += "not.";
  out += op_name(f.op) + ".";
  if (f.op == FilterOp::in) {
    out += "[";
    for (std::size_t i = 0; i < f.values.size(); ++i) out += (i ? "|" : "") + f.values[i];
    out += "]";
  } else {
    out += f.value;
  }
  return out;
}

std::string render(const LogicTree& tree);

std::string render(const Condition& c) {
  if (const auto* f = std::get_if<Filter>(&c.value)) return render(*f);
  return render(*std::get<std::shared_ptr<LogicTree>>(c.value));
}

std::string render(const LogicTree& tree) {
  std::string out = tree.negate ? "not." : "";
  out += tree.is_or ? "or(" : "and(";
  for (std::size_t i = 0; i < tree.children.size(); ++i) out += (i ? "," : "") + render(tree.children[i]);
  return out + ")";
}

std::string render(const OrderTerm& t) {
  std::string out;
  if (t.relation) out += *t.relation + "(";
  out += t.column + render_path(t.json_path, t.json_path_as_text);
  if (t.relation) out += ")";
  out += t.descending ? ".desc" : ".asc";
  if (t.nulls == NullsOrder::first) out += ".nullsfirst";
  if (t.nulls == NullsOrder::last) out += ".nullslast";
  return out;
}

std::string render(const std::vector<OrderTerm>& terms) {
  std::string out;
  for (const auto& t : terms) out += (out.empty() ? "" : ",") + render(t);
  return out;
}

struct ParseErrorCase {
  std::string input;
  std::string message;  // the whole PGRST100 message
  std::string details_prefix;
};

void expect_parse_error(const ApiError& e, const ParseErrorCase& expected) {
  EXPECT_EQ(e.status, 400);
  EXPECT_EQ(e.code, "PGRST100");
  EXPECT_EQ(e.message, expected.message);
  ASSERT_TRUE(e.details.is_string()) << e.details.dump();
  EXPECT_TRUE(e.details.get<std::string>().starts_with(expected.details_prefix))
      << "details: " << e.details.get<std::string>();
  EXPECT_TRUE(e.hint.is_null());
}

// ---- query string ------------------------------------------------------------

TEST(QueryString, SplitsOnAmpersandBeforeFormDecoding) {
  // The %26, %3D and %2B escapes stay literal '&', '=' and '+' because the raw string is split on
  // '&' and '=' before any decoding. A bare '+' becomes a space, and %C3%A9 comes out as its two
  // UTF-8 bytes.
  const auto params = decode_query_string("note=eq.a%26b%3Dc%2Bd+%231+100%25+%C3%A9");
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].first, "note");
  EXPECT_EQ(params[0].second, "eq.a&b=c+d #1 100% \xC3\xA9");
}

TEST(QueryString, KeepsRepeatedKeysInOrder) {
  // Repeated keys stay separate pairs in their original order; nothing is merged, so two filters
  // on the same column both reach the request parser.
  const auto params = decode_query_string("price=gt.10&select=id&price=lt.99");
  const std::vector<QueryParam> expected = {{"price", "gt.10"}, {"select", "id"}, {"price", "lt.99"}};
  EXPECT_EQ(params, expected);
}

TEST(QueryString, SplitsOnTheFirstEqualsOnly) {
  // Trace: "a=eq.x=y" splits at the first '=' only, "b" without '=' and "c=" both give an empty
  // value, and the empty segment between "&&" yields no pair. "d%3De=1" is split before decoding,
  // so the key itself ends up holding '='.
  const auto params = decode_query_string("a=eq.x=y&b&c=&&d%3De=1");
  const std::vector<QueryParam> expected = {{"a", "eq.x=y"}, {"b", ""}, {"c", ""}, {"d=e", "1"}};
  EXPECT_EQ(params, expected);
}

TEST(QueryString, KeepsMalformedEscapesLiterally) {
  // "%zz" has no hex digits, "%4" is cut short and a trailing "%" has nothing after it, so all
  // three are copied as-is. Lowercase hex "%2c" decodes just like "%2C".
  const auto params = decode_query_string("a=%zz%4%&b=%2c%2C");
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].second, "%zz%4%");
  EXPECT_EQ(params[1].second, ",,");
}

TEST(QueryString, DecodesEncodedSelectAndOrValues) {
  // Fully encoded select and or values must decode to the exact grammar text that parse_select and
  // parse_logic_tree later receive.
  const auto params = decode_query_string(
      "select=id%2Cclient%3Aclients%28name%29&or=%28name.eq.%22Savon%2C+200g%22%2Cqty.gt.5%29");
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].second, "id,client:clients(name)");
  EXPECT_EQ(params[1].second, "(name.eq.\"Savon, 200g\",qty.gt.5)");
}

// ---- select= -------------------------------------------------------------------

struct SelectCase {
  // Raw select text handed to parse_select.
  std::string input;
  // Expected canonical form from render(), after whitespace, quotes and dropped modifiers are
  // gone.
  std::string rendered;
};

class SelectParses : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectParses, IntoTheExpectedTree) {
  // Result carries either the item list or an ApiError; on failure the message and details are
  // printed so a broken case explains itself.
  const auto result = parse_select(GetParam().input);
  ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().details.dump();
  EXPECT_EQ(render(*result), GetParam().rendered);
}

// Whitespace around names, ':' and '(' is dropped, and quotes are stripped from "Prix unit". An
// unquoted name may still hold inner spaces, hyphens, '$' and non-ASCII letters, and a JSON path
// may use a negative index. "!left" is accepted and leaves no trace, "!inner" may come before or
// after a hint, and an empty embed "clients()" is allowed.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SelectParses,
    ::testing::Values(
        SelectCase{"", ""}, SelectCase{"*", "*"}, SelectCase{"id,name", "id,name"},
        SelectCase{" id , name ", "id,name"}, SelectCase{"alias:col", "alias:col"},
        SelectCase{"amount::text", "amount::text"}, SelectCase{"total:amount::numeric", "total:amount::numeric"},
        SelectCase{"data->address->>city", "data->address->>city"},
        SelectCase{"data->0->>x,data->-1", "data->0->>x,data->-1"},
        SelectCase{"city:data->>city", "city:data->>city"},
        SelectCase{"*,clients(name)", "*,clients(name)"},
        SelectCase{"id,total,client:clients(name),items:sale_items(qty,product:products(name,\"Prix unit\"))",
                   "id,total,client:clients(name),items:sale_items(qty,product:products(name,Prix unit))"},
        SelectCase{"*,client:clients!sales_client_id_fkey(name),seller:profiles!seller_id(full_name)",
                   "*,client:clients!sales_client_id_fkey(name),seller:profiles!seller_id(full_name)"},
        SelectCase{"*,clients!inner(name)", "*,clients!inner(name)"},
        SelectCase{"*,clients!client_id!inner(name)", "*,clients!client_id!inner(name)"},
        SelectCase{"*,clients!inner!client_id(name)", "*,clients!client_id!inner(name)"},
        SelectCase{"*,clients!left(*)", "*,clients(*)"},
        SelectCase{"id,...clients(name,phone)", "id,...clients(name,phone)"},
        SelectCase{"id,...clients!inner(name)", "id,...clients!inner(name)"},
        SelectCase{"id,clients()", "id,clients()"},
        SelectCase{"a(b(c(d(*))))", "a(b(c(d(*))))"},
        SelectCase{"first-name,x-1", "first-name,x-1"},
        SelectCase{"prix_\xC3\xA9t\xC3\xA9,$x", "prix_\xC3\xA9t\xC3\xA9,$x"},
        SelectCase{"Prix unit,clients (name)", "Prix unit,clients(name)"},
        SelectCase{"a : b", "a:b"}));

// As a C++ literal the input reads  " spaced ","a\"b\\c","x,y":"col(1)". Quoting keeps edge spaces
// and unescapes \" and \\. Commas, colons and parentheses inside quotes are plain characters, and
// the alias may be quoted as well.
TEST(Select, QuotedIdentifiersKeepSpacesAndUnescape) {
  const auto result = parse_select("\" spaced \",\"a\\\"b\\\\c\",\"x,y\":\"col(1)\"");
  ASSERT_TRUE(result.ok()) << result.error().message;
  ASSERT_EQ(result->size(), 3u);
  EXPECT_EQ(std::get<ColumnSelect>((*result)[0].value).name, " spaced ");
  EXPECT_EQ(std::get<ColumnSelect>((*result)[1].value).name, "a\"b\\c");
  const auto& aliased = std::get<ColumnSelect>((*result)[2].value);
  EXPECT_EQ(aliased.name, "col(1)");
  EXPECT_EQ(aliased.alias, "x,y");
}

// Checks each embed field directly rather than through render(), including that spread stays false
// when no "..." prefix is given.
TEST(Select, EmbedFieldsAreSet) {
  const auto result = parse_select("c:clients!fk!inner(name)");
  ASSERT_TRUE(result.ok());
  const auto& embed = std::get<EmbedSelect>((*result)[0].value);
  EXPECT_EQ(embed.relation, "clients");
  EXPECT_EQ(embed.alias, "c");
  EXPECT_EQ(embed.hint, "fk");
  EXPECT_TRUE(embed.inner);
  EXPECT_FALSE(embed.spread);
}

class SelectFails : public ::testing::TestWithParam<ParseErrorCase> {};

// Every select failure must map to a 400 PGRST100 whose message embeds the input and a position.
TEST_P(SelectFails, WithPostgrestPosition) {
  const auto result = parse_select(GetParam().input);
  ASSERT_FALSE(result.ok());
  expect_parse_error(result.error(), GetParam());
}

// Columns are 1-based and point at the offending character, or one past the end when input runs
// out ("name::" fails at 7). They count characters, not bytes: in "été,,x" the second comma is
// character 5 but byte 7. A second '!' hint and an embed after a JSON path ("rel->x(") are both
// rejected at that character.
INSTANTIATE_TEST_SUITE_P(
    Grammar, SelectFails,
    ::testing::Values(
        ParseErrorCase{"id,,name", "\"failed to parse select parameter (id,,name)\" (line 1, column 4)",
                       "unexpected \",\" expecting"},
        ParseErrorCase{"id,clients(name[])",
                       "\"failed to parse select parameter (id,clients(name[]))\" (line 1, column 16)",
                       "unexpected \"[\" expecting"},
        ParseErrorCase{"name::", "\"failed to parse select parameter (name::)\" (line 1, column 7)",
                       "unexpected end of input expecting letter or digit"},
        ParseErrorCase{"clients(name", "\"failed to parse select parameter (clients(name)\" (line 1, column 13)",
                       "unexpected end of input"},
        ParseErrorCase{"name!hint", "\"failed to parse select parameter (name!hint)\" (line 1, column 10)",
                       "unexpected end of input"},
        ParseErrorCase{"*x", "\"failed to parse select parameter (*x)\" (line 1, column 2)", "unexpected \"x\""},
        ParseErrorCase{"id)", "\"failed to parse select parameter (id))\" (line 1, column 3)",
                       "unexpected \")\""},
        ParseErrorCase{"\xC3\xA9t\xC3\xA9,,x",
                       "\"failed to parse select parameter (\xC3\xA9t\xC3\xA9,,x)\" (line 1, column 5)",
                       "unexpected \",\""},
        ParseErrorCase{"\"open", "\"failed to parse select parameter (\"open)\" (line 1, column 6)",
                       "unexpected end of input"},
        ParseErrorCase{"a!b!c(*)", "\"failed to parse select parameter (a!b!c(*))\" (line 1, column 4)",
                       "unexpected \"!\""},
        ParseErrorCase{"rel->x(*)", "\"failed to parse select parameter (rel->x(*))\" (line 1, column 7)",
                       "unexpected \"(\""}));

// ---- filters -------------------------------------------------------------------

struct FilterCase {
  // Query key: a column name, optionally with a JSON path.
  std::string key;
  // Query value in the form [not.]op.value.
  std::string value;
  // Expected text from render(Filter), with in-lists shown as [a|b].
  std::string rendered;
};

class FilterParses : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterParses, IntoOperatorAndValue) {
  // parse_filter gets key and value separately, as they come out of decode_query_string.
  const auto result = parse_filter(GetParam().key, GetParam().value);
  ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().details.dump();
  EXPECT_EQ(render(*result), GetParam().rendered);
}

// Everything after "op." is kept verbatim, including dots, commas, quotes and an empty value. Only
// "is" values are lowercased. In-lists drop surrounding whitespace and quotes and unescape
// backslashes. An empty middle element is kept ("a,,b" gives three values), while a quote that
// does not open an element, or is not closed at a delimiter, stays literal.
INSTANTIATE_TEST_SUITE_P(
    Operators, FilterParses,
    ::testing::Values(
        FilterCase{"id", "eq.7", "id.eq.7"}, FilterCase{"id", "neq.7", "id.neq.7"},
        FilterCase{"price", "gt.10", "price.gt.10"}, FilterCase{"price", "gte.10.5", "price.gte.10.5"},
        FilterCase{"price", "lt.99", "price.lt.99"}, FilterCase{"price", "lte.99", "price.lte.99"},
        FilterCase{"name", "like.*abc*", "name.like.*abc*"}, FilterCase{"name", "ilike.%ab_c%", "name.ilike.%ab_c%"},
        FilterCase{"note", "isdistinct.x", "note.isdistinct.x"},
        // Everything after op. is the value, verbatim.
        FilterCase{"name", "eq.a,b(c)", "name.eq.a,b(c)"},
        FilterCase{"name", "eq.\"quoted\"", "name.eq.\"quoted\""},
        FilterCase{"name", "eq.a.b.c", "name.eq.a.b.c"}, FilterCase{"name", "eq.", "name.eq."},
        FilterCase{"name", "eq.null", "name.eq.null"},
        FilterCase{"note", "eq.a&b=c+d #1 100% \xC3\xA9", "note.eq.a&b=c+d #1 100% \xC3\xA9"},
        FilterCase{"name", "eq.not.x", "name.eq.not.x"},
        // is: null/true/false/unknown, any case, lower-cased.
        FilterCase{"deleted_at", "is.null", "deleted_at.is.null"},
        FilterCase{"deleted_at", "is.NULL", "deleted_at.is.null"},
        FilterCase{"paid", "is.True", "paid.is.true"}, FilterCase{"paid", "is.false", "paid.is.false"},
        FilterCase{"paid", "is.unknown", "paid.is.unknown"},
        FilterCase{"deleted_at", "not.is.null", "deleted_at.not.is.null"},
        FilterCase{"id", "not.eq.5", "id.not.eq.5"},
        // in lists.
        FilterCase{"id", "in.(1,2,3)", "id.in.[1|2|3]"}, FilterCase{"id", "in.()", "id.in.[]"},
        FilterCase{"id", "in.( )", "id.in.[]"}, FilterCase{"id", "in.(\"\")", "id.in.[]"},
        FilterCase{"id", "not.in.(1,2)", "id.not.in.[1|2]"},
        FilterCase{"name", "in.(\"a,b\",\"c(d)\",quote\"s,5)", "name.in.[a,b|c(d)|quote\"s|5]"},
        FilterCase{"name", "in.(\"a\\\"b\",\"c\\\\d\")", "name.in.[a\"b|c\\d]"},
        FilterCase{"name", "in. ( 1,2 ) ", "name.in.[1|2]"},
        FilterCase{"name", "in.(a,,b)", "name.in.[a||b]"},
        FilterCase{"name", "in.(\"x\"y,z)", "name.in.[\"x\"y|z]"},
        // JSON paths on the column.
        FilterCase{"data->>city", "eq.Dakar", "data->>city.eq.Dakar"},
        FilterCase{"data->address->city", "eq.\"Dakar\"", "data->address->city.eq.\"Dakar\""}));

// Because render shows both an empty list and a list holding one empty string as "[]", the vector
// size is checked here.
TEST(Filter, QuotedEmptyInElementIsOneEmptyString) {
  const auto result = parse_filter("name", "in.(\"\")");
  ASSERT_TRUE(result.ok());
  const auto& f = std::get<Filter>(result->value);
  ASSERT_EQ(f.values.size(), 1u);
  EXPECT_EQ(f.values[0], "");
}

TEST(Filter, EmbedPathIsNotAcceptedAlone) {
  // A dotted key meant for an embed is rejected by parse_filter itself, so the request parser must
  // split the embed path off before calling it (see "sales.total=5" below).
  const auto result = parse_filter("sales.total", "gt.5");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, "PGRST100");
}

class FilterFails : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(FilterFails, WithPostgrestPosition) {
  // The column is fixed to "col"; only the value text varies, so columns count within the value
  // alone.
  const auto result = parse_filter("col", GetParam().input);
  ASSERT_FALSE(result.ok());
  expect_parse_error(result.error(), GetParam());
}

// Unknown and unsupported operators are reported at the first column of the value, not at the
// operator. "noop." is 5 characters, so the error lands at 6; "fts(french)." is 12, so at 13. A
// missing '.' is reported one past the end ("bar" at 4).
INSTANTIATE_TEST_SUITE_P(
    Operators, FilterFails,
    ::testing::Values(
        ParseErrorCase{"bar", "\"failed to parse filter (bar)\" (line 1, column 4)",
                       "unexpected end of input expecting delimiter (.)"},
        ParseErrorCase{"noop.0", "\"failed to parse filter (noop.0)\" (line 1, column 6)",
                       "unknown single value operator noop"},
        ParseErrorCase{"is.nope", "\"failed to parse filter (is.nope)\" (line 1, column 4)",
                       "unexpected \"n\" expecting null or trilean value (unknown, true, false)"},
        ParseErrorCase{"is.nullx", "\"failed to parse filter (is.nullx)\" (line 1, column 4)",
                       "unexpected \"n\" expecting null or trilean value"},
        ParseErrorCase{"in.1,2", "\"failed to parse filter (in.1,2)\" (line 1, column 4)",
                       "unexpected \"1\" expecting \"(\""},
        ParseErrorCase{"in.(1,2", "\"failed to parse filter (in.(1,2)\" (line 1, column 8)",
                       "unexpected end of input"},
        ParseErrorCase{"in.(1,2)x", "\"failed to parse filter (in.(1,2)x)\" (line 1, column 9)",
                       "unexpected \"x\" expecting end of input"},
        ParseErrorCase{"cs.{a,b}", "\"failed to parse filter (cs.{a,b})\" (line 1, column 4)",
                       "operator cs is not supported"},
        ParseErrorCase{"fts(french).chat", "\"failed to parse filter (fts(french).chat)\" (line 1, column 13)",
                       "operator fts(french) is not supported"},
        ParseErrorCase{"like(any).{a*,b*}", "\"failed to parse filter (like(any).{a*,b*})\" (line 1, column 11)",
                       "operator like(any) is not supported"}));

// ---- and() / or() ----------------------------------------------------------------

struct LogicCase {
  // Selects an or() tree when true and and() when false.
  bool is_or;
  // Whether the tree carries a not. prefix.
  bool negate;
  // Parenthesised child list exactly as it appears after "or=" or "and=".
  std::string value;
  // Expected canonical text from render(LogicTree).
  std::string rendered;
};

class LogicParses : public ::testing::TestWithParam<LogicCase> {};

TEST_P(LogicParses, IntoTheExpectedTree) {
  const auto& p = GetParam();
  // The and/or choice and negation come from the query key, so they are passed separately from the
  // value text.
  const auto result = parse_logic_tree(p.is_or, p.negate, p.value);
  ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().details.dump();
  EXPECT_EQ(render(*result), p.rendered);
}

// Quoted child values keep commas and ')' and lose their escapes. Nested in-lists and {a,b} braces
// keep their inner commas, and a lone "(" inside a value ("f(x") starts no nesting. Leading spaces
// before a column are dropped, but trailing spaces in a value are kept. A column literally named
// "and" works when a '.' follows it.
INSTANTIATE_TEST_SUITE_P(
    Trees, LogicParses,
    ::testing::Values(
        LogicCase{true, false, "(a.eq.1,b.is.null)", "or(a.eq.1,b.is.null)"},
        LogicCase{true, false, "(and(a.eq.1,b.eq.2),c.is.null)", "or(and(a.eq.1,b.eq.2),c.is.null)"},
        LogicCase{true, true, "(a.eq.1,b.eq.2)", "not.or(a.eq.1,b.eq.2)"},
        LogicCase{false, false, "(a.gt.1,not.or(b.eq.2,c.eq.3))", "and(a.gt.1,not.or(b.eq.2,c.eq.3))"},
        LogicCase{false, true, "(a.gt.1,b.lt.2)", "not.and(a.gt.1,b.lt.2)"},
        LogicCase{true, false, "(name.eq.\"Savon, 200g\",name.eq.\"a\\\"b)\")",
                  "or(name.eq.Savon, 200g,name.eq.a\"b))"},
        LogicCase{true, false, "(x.in.(1,2),y.eq.3)", "or(x.in.[1|2],y.eq.3)"},
        LogicCase{true, false, "(x.not.in.(\"a,b\",c),y.not.is.null)", "or(x.not.in.[a,b|c],y.not.is.null)"},
        LogicCase{true, false, "(tags.eq.{a,b},n.eq.1)", "or(tags.eq.{a,b},n.eq.1)"},
        LogicCase{true, false, "(a.eq.,b.eq.x y)", "or(a.eq.,b.eq.x y)"},
        LogicCase{true, false, "(a.eq.f(x,b.eq.2)", "or(a.eq.f(x,b.eq.2)"},
        LogicCase{true, false, "(data->>city.eq.Dakar,a.is.TRUE)", "or(data->>city.eq.Dakar,a.is.true)"},
        LogicCase{true, false, "( a.eq.1 , b.eq.2 )", "or(a.eq.1 ,b.eq.2 )"},
        LogicCase{true, false, "(and.eq.1,or(a.eq.1))", "or(and.eq.1,or(a.eq.1))"},
        LogicCase{true, false, "(name.ilike.*savon*,ref.eq.1.5)", "or(name.ilike.*savon*,ref.eq.1.5)"}));

class LogicFails : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(LogicFails, WithPostgrestPosition) {
  // Every case here is a plain or(), which sets the offset used in the error columns below.
  const auto result = parse_logic_tree(true, false, GetParam().input);
  ASSERT_FALSE(result.ok());
  expect_parse_error(result.error(), GetParam());
}

// Columns are counted as if "or" came before the value. In "(a.eq.1" the input runs out after
// "or(a.eq.1" (9 characters), so the error is at 10. In ")(" the ')' sits at 3. As with plain
// filters, the unknown operator zz is reported at its value ("or(a.zz." has 8 characters, so 9).
INSTANTIATE_TEST_SUITE_P(
    Trees, LogicFails,
    ::testing::Values(
        ParseErrorCase{"()", "\"failed to parse logic tree (())\" (line 1, column 4)",
                       "unexpected \")\" expecting field name"},
        ParseErrorCase{"(id.in.1,2,id.eq.3)", "\"failed to parse logic tree ((id.in.1,2,id.eq.3))\" (line 1, column 10)",
                       "unexpected \"1\" expecting \"(\""},
        ParseErrorCase{")(", "\"failed to parse logic tree ()()\" (line 1, column 3)",
                       "unexpected \")\" expecting \"(\""},
        ParseErrorCase{"(a.eq.1", "\"failed to parse logic tree ((a.eq.1)\" (line 1, column 10)",
                       "unexpected end of input"},
        ParseErrorCase{"(a.eq.1)x", "\"failed to parse logic tree ((a.eq.1)x)\" (line 1, column 11)",
                       "unexpected \"x\" expecting end of input"},
        ParseErrorCase{"(a.zz.1)", "\"failed to parse logic tree ((a.zz.1))\" (line 1, column 9)",
                       "unknown single value operator zz"},
        ParseErrorCase{"(a.eq)", "\"failed to parse logic tree ((a.eq))\" (line 1, column 8)",
                       "unexpected \")\" expecting delimiter (.)"},
        ParseErrorCase{"(a.eq.{x}y)", "\"failed to parse logic tree ((a.eq.{x}y))\" (line 1, column 12)",
                       "unexpected \"y\""}));

// ---- order= ----------------------------------------------------------------------

struct OrderCase {
  // Raw order= text.
  std::string input;
  // Expected canonical rendering, in which every term spells out its direction.
  std::string rendered;
};

class OrderParses : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderParses, IntoTerms) {
  // parse_order yields one OrderTerm per comma-separated term, in order.
  const auto result = parse_order(GetParam().input);
  ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().details.dump();
  EXPECT_EQ(render(*result), GetParam().rendered);
}

// A missing direction becomes asc, even when only a nulls option is given ("c.nullslast" gives
// "c.asc.nullslast"). A related column is written relation(column) and may carry a JSON path.
// Quoted names are unquoted, and whitespace around terms is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Terms, OrderParses,
    ::testing::Values(
        OrderCase{"id", "id.asc"}, OrderCase{"c.desc", "c.desc"},
        OrderCase{"a.desc,b.asc.nullsfirst,c.nullslast,d", "a.desc,b.asc.nullsfirst,c.asc.nullslast,d.asc"},
        OrderCase{"c.asc.nullslast", "c.asc.nullslast"},
        OrderCase{"data->key.asc.nullslast", "data->key.asc.nullslast"},
        OrderCase{"data->>price.desc", "data->>price.desc"},
        OrderCase{"clients(name).desc", "clients(name).desc"},
        OrderCase{"clients(data->>city).desc.nullsfirst,id", "clients(data->>city).desc.nullsfirst,id.asc"},
        OrderCase{"\"Prix unit\".desc", "Prix unit.desc"}, OrderCase{" a.desc , b ", "a.desc,b.asc"}));

class OrderFails : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(OrderFails, WithPostgrestPosition) {
  const auto result = parse_order(GetParam().input);
  ASSERT_FALSE(result.ok());
  expect_parse_error(result.error(), GetParam());
}

// After a nulls option nothing may follow, so "id.nullslast.asc" fails at the second '.' (column
// 13). A relation takes exactly one column, so the ',' inside clients(...) fails, and an empty
// term between commas fails at its comma.
INSTANTIATE_TEST_SUITE_P(
    Terms, OrderFails,
    ::testing::Values(
        ParseErrorCase{"id.ac", "\"failed to parse order (id.ac)\" (line 1, column 4)",
                       "unexpected \"a\" expecting \"asc\", \"desc\", \"nullsfirst\" or \"nullslast\""},
        ParseErrorCase{"id.asc.nlsfst", "\"failed to parse order (id.asc.nlsfst)\" (line 1, column 8)",
                       "unexpected \"n\" expecting \"nullsfirst\" or \"nullslast\""},
        ParseErrorCase{"id.nullslast.asc", "\"failed to parse order (id.nullslast.asc)\" (line 1, column 13)",
                       "unexpected \".\""},
        ParseErrorCase{"clients(name,id)", "\"failed to parse order (clients(name,id))\" (line 1, column 13)",
                       "unexpected \",\""},
        ParseErrorCase{"a,,b", "\"failed to parse order (a,,b)\" (line 1, column 3)", "unexpected \",\""}));

// ---- the whole request -------------------------------------------------------------

Result<ApiRequest> parse_query(std::string_view query, const RequestHeaders& headers = {},
                               Method method = Method::get) {
  // Runs the full request parser against the fixed table "sales" on a decoded query, using GET and
  // empty headers unless told otherwise.
  return parse_api_request(method, "sales", decode_query_string(query), headers);
}

// Linear search of r.levels for an exact embed-path match. It returns nullptr when no parameter
// created that level, and the pointer is valid only while r lives.
const EmbedOptions* level(const ApiRequest& r, const std::vector<std::string>& path) {
  for (const auto& l : r.levels) {
    if (l.path == path) return &l;
  }
  return nullptr;
}

// The " & " separator has spaces so it stays distinct from the '&' that may appear inside a
// decoded filter value.
std::string render(const std::vector<Condition>& conditions) {
  std::string out;
  for (const auto& c : conditions) out += (out.empty() ? "" : " & ") + render(c);
  return out;
}

TEST(ApiRequest, RootLevelAlwaysExistsAndSelectDefaultsToStar) {
  // An empty query still yields one root level with an empty path.
  const auto r = parse_query("");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->levels.size(), 1u);
  EXPECT_TRUE(r->levels[0].path.empty());
  // select_given false with an empty list is how an absent select is told apart from "select=" in
  // the next test.
  EXPECT_FALSE(r->select_given);
  EXPECT_TRUE(r->select.empty());
  EXPECT_EQ(r->accept, AcceptKind::json);
  EXPECT_EQ(r->table, "sales");
}

TEST(ApiRequest, EmptySelectIsGiven) {
  // Even an empty "select=" marks select as given, so callers can distinguish it from a missing
  // parameter.
  const auto r = parse_query("select=");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->select_given);
  EXPECT_TRUE(r->select.empty());
}

TEST(ApiRequest, FiltersOrderAndPagingGoToTheirLevels) {
  // A key's dotted prefix routes it to a level: "sales_items.qty" goes to {sales_items},
  // "sales_items.products.limit" to {sales_items, products}, and "not.and" gives a negated and()
  // tree at the root.
  const auto r = parse_query(
      "select=id,total,client:clients(name),sales_items(qty,products(name))"
      "&price=gt.10&price=lt.99&note=eq.a%26b%3Dc%2Bd+%231+100%25+%C3%A9"
      "&sales_items.qty=gt.5&sales_items.or=(qty.eq.1,qty.eq.2)&sales_items.order=qty.desc"
      "&sales_items.limit=10&sales_items.offset=2&sales_items.products.limit=1"
      "&or=(total.gt.100,client_id.is.null)&not.and=(a.eq.1,b.eq.2)&sales_items.not.or=(x.eq.1)"
      "&order=id.desc,clients(name).asc.nullslast&limit=20&offset=40&data->>city=eq.Dakar");
  ASSERT_TRUE(r.ok()) << r.error().message << " / " << r.error().details.dump();
  EXPECT_TRUE(r->select_given);
  EXPECT_EQ(render(r->select), "id,total,client:clients(name),sales_items(qty,products(name))");

  const auto* root = level(*r, {});
  ASSERT_NE(root, nullptr);
  // Root conditions keep query order, with filters and logic trees interleaved in a single list.
  EXPECT_EQ(render(root->conditions),
            "price.gt.10 & price.lt.99 & note.eq.a&b=c+d #1 100% \xC3\xA9 & "
            "or(total.gt.100,client_id.is.null) & not.and(a.eq.1,b.eq.2) & data->>city.eq.Dakar");
  // Order terms that name a relation stay on the level where the order key was written.
  EXPECT_EQ(render(root->order), "id.desc,clients(name).asc.nullslast");
  EXPECT_EQ(root->limit, 20);
  EXPECT_EQ(root->offset, 40);

  const auto* items = level(*r, {"sales_items"});
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(render(items->conditions), "qty.gt.5 & or(qty.eq.1,qty.eq.2) & not.or(x.eq.1)");
  EXPECT_EQ(render(items->order), "qty.desc");
  EXPECT_EQ(items->limit, 10);
  EXPECT_EQ(items->offset, 2);

  const auto* products = level(*r, {"sales_items", "products"});
  ASSERT_NE(products, nullptr);
  EXPECT_EQ(products->limit, 1);
  // Offset was never given for products, so it stays empty instead of becoming 0.
  EXPECT_FALSE(products->offset.has_value());
  // Levels come only from parameters: clients appears in select yet gets no level, leaving exactly
  // root, sales_items and products.
  EXPECT_EQ(r->levels.size(), 3u);
}

TEST(ApiRequest, ColumnsAndOnConflictAreUnquoted) {
  // %22 encodes the quotes, '+' becomes a space and %5C%22 an escaped quote, so the quoted columns
  // come out as plain names. on_conflict is split on commas.
  const auto r = parse_query("columns=%22name%22,%22Prix+unit%22,%22a%5C%22b%22&on_conflict=ref,user_id", {},
                             Method::post);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_TRUE(r->columns.has_value());
  EXPECT_EQ(*r->columns, (std::vector<std::string>{"name", "Prix unit", "a\"b"}));
  ASSERT_TRUE(r->on_conflict.has_value());
  EXPECT_EQ(*r->on_conflict, (std::vector<std::string>{"ref", "user_id"}));

  // Unquoted columns split on commas unchanged, and an absent on_conflict stays empty rather than
  // becoming an empty list.
  const auto plain = parse_query("columns=a,b", {}, Method::post);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(*plain->columns, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(plain->on_conflict.has_value());
}

TEST(ApiRequest, FirstSelectWins) {
  // Later repeats of select are ignored once one has been taken.
  const auto r = parse_query("select=id&select=name");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(render(r->select), "id");
}

class ApiRequestFails : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ApiRequestFails, WithPgrst100) {
  // Runs through the full request parser, so key routing happens before the value is parsed.
  const auto r = parse_query(GetParam().input);
  ASSERT_FALSE(r.ok());
  expect_parse_error(r.error(), GetParam());
}

// An unknown key such as "foo" is treated as a column, so its value fails as a filter.
// "sales.total=5" routes total to level sales and then fails on the value "5" at column 2. limit
// and offset accept only unsigned digits. "a..b" has an empty path segment, reported at the second
// '.' (column 3).
INSTANTIATE_TEST_SUITE_P(
    Keys, ApiRequestFails,
    ::testing::Values(
        ParseErrorCase{"foo=bar", "\"failed to parse filter (bar)\" (line 1, column 4)", "unexpected end of input"},
        ParseErrorCase{"id=", "\"failed to parse filter ()\" (line 1, column 1)", "unexpected end of input"},
        ParseErrorCase{"sales.total=5", "\"failed to parse filter (5)\" (line 1, column 2)", "unexpected end of input"},
        ParseErrorCase{"limit=-1", "\"failed to parse limit parameter (-1)\" (line 1, column 1)",
                       "unexpected \"-\" expecting digit"},
        ParseErrorCase{"limit=abc", "\"failed to parse limit parameter (abc)\" (line 1, column 1)",
                       "unexpected \"a\""},
        ParseErrorCase{"offset=1.5", "\"failed to parse offset parameter (1.5)\" (line 1, column 2)",
                       "unexpected \".\""},
        ParseErrorCase{"sales.limit=", "\"failed to parse limit parameter ()\" (line 1, column 1)",
                       "unexpected end of input"},
        ParseErrorCase{"select=id,,name", "\"failed to parse select parameter (id,,name)\" (line 1, column 4)",
                       "unexpected \",\""},
        ParseErrorCase{"order=id.up", "\"failed to parse order (id.up)\" (line 1, column 4)", "unexpected \"u\""},
        ParseErrorCase{"or=(a.eq.1", "\"failed to parse logic tree ((a.eq.1)\" (line 1, column 10)",
                       "unexpected end of input"},
        ParseErrorCase{"columns=a,,b", "\"failed to parse columns parameter (a,,b)\" (line 1, column 3)",
                       "unexpected \",\""},
        ParseErrorCase{"a..b=eq.1", "\"failed to parse tree path (a..b)\" (line 1, column 3)",
                       "unexpected \".\""}));

// ---- headers -------------------------------------------------------------------------

struct AcceptCase {
  // Raw Accept header text.
  std::string header;
  // Kind that parse_accept should pick for it.
  AcceptKind kind;
};

class AcceptHeader : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptHeader, PicksTheFirstSupportedMediaType) {
  // parse_accept returns a kind and never an error; rejecting unsupported media is left to the
  // request parser.
  EXPECT_EQ(parse_accept(GetParam().header), GetParam().kind) << GetParam().header;
}

INSTANTIATE_TEST_SUITE_P(
    MediaTypes, AcceptHeader,
    ::testing::Values(
        AcceptCase{"", AcceptKind::json}, AcceptCase{"*/*", AcceptKind::json},
        AcceptCase{"application/json", AcceptKind::json}, AcceptCase{"application/*", AcceptKind::json},
        AcceptCase{"application/json; charset=utf-8", AcceptKind::json},
        AcceptCase{"application/vnd.pgrst.object+json", AcceptKind::single_object},
        AcceptCase{"application/vnd.pgrst.object+json;nulls=stripped", AcceptKind::single_object},
        AcceptCase{"Application/Vnd.Pgrst.Object+JSON; charset=utf-8", AcceptKind::single_object},
        AcceptCase{"application/vnd.pgrst.array+json;nulls=stripped", AcceptKind::json},
        AcceptCase{"text/csv", AcceptKind::csv},
        AcceptCase{"text/html, application/vnd.pgrst.object+json, */*", AcceptKind::single_object},
        AcceptCase{"application/json, text/plain, */*", AcceptKind::json},
        AcceptCase{"text/html", AcceptKind::unsupported},
        AcceptCase{"application/xml, text/plain", AcceptKind::unsupported}));

TEST(Headers, UnsupportedAcceptIs406Pgrst107) {
  RequestHeaders headers;
  headers.accept = "application/xml";
  // An unsupported Accept fails the whole request with 406 PGRST107, even though the query itself
  // is valid.
  const auto r = parse_query("id=eq.1", headers);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 406);
  EXPECT_EQ(r.error().code, "PGRST107");
  // The message repeats the header text it could not satisfy.
  EXPECT_EQ(r.error().message, "None of these media types are available: application/xml");
}

TEST(Headers, AcceptKindReachesTheRequest) {
  RequestHeaders headers;
  headers.accept = "application/vnd.pgrst.object+json";
  // The kind chosen from Accept is stored on the parsed request.
  const auto r = parse_query("id=eq.1", headers);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->accept, AcceptKind::single_object);
}

TEST(Headers, ProfilesMustBePublic) {
  // Empty, "public" and " public " (trimmed) are accepted for both profile headers.
  for (const char* ok_profile : {"", "public", " public "}) {
    RequestHeaders headers;
    headers.accept_profile = ok_profile;
    headers.content_profile = ok_profile;
    EXPECT_TRUE(parse_query("", headers).ok()) << ok_profile;
  }
  RequestHeaders accept_other;
  accept_other.accept_profile = "private";
  // Any other Accept-Profile value fails with 406 PGRST106.
  const auto r = parse_query("", accept_other);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 406);
  EXPECT_EQ(r.error().code, "PGRST106");
  EXPECT_EQ(r.error().message, "The schema must be one of the following: public");

  RequestHeaders content_other;
  content_other.content_profile = "auth";
  // Content-Profile is checked too; here on a POST, and only failure is asserted.
  EXPECT_FALSE(parse_query("", content_other, Method::post).ok());
}

TEST(Prefer, EmptyAndUnknownTokensAreIgnored) {
  // Defaults for an empty header: return unspecified, count none, resolution none, missing null_,
  // no rollback and no max_affected.
  const Preferences p = parse_prefer("");
  EXPECT_EQ(p.return_, ReturnPreference::unspecified);
  EXPECT_EQ(p.count, CountPreference::none);
  EXPECT_EQ(p.resolution, Resolution::none);
  EXPECT_EQ(p.missing, MissingPreference::null_);
  EXPECT_FALSE(p.tx_rollback);
  EXPECT_FALSE(p.max_affected.has_value());

  // Empty tokens, unknown keys and unknown values such as "return=bogus" are skipped without
  // error. A later valid "return=minimal" still applies, so an invalid value does not count as the
  // first occurrence.
  const Preferences q = parse_prefer(" , foo=bar,timezone=UTC,, return=bogus ,return=minimal,params=single-object");
  EXPECT_EQ(q.return_, ReturnPreference::minimal);
}

TEST(Prefer, JoinedWithOrWithoutSpaces) {
  // Tokens may be separated by a comma with or without spaces or tabs around it.
  for (const char* header : {"return=representation, count=exact", "return=representation,count=exact",
                             "return=representation ,\tcount=exact"}) {
    const Preferences p = parse_prefer(header);
    EXPECT_EQ(p.return_, ReturnPreference::representation) << header;
    EXPECT_EQ(p.count, CountPreference::exact) << header;
  }
}

TEST(Prefer, EveryToken) {
  // Each recognised key=value pair sets its own field; the single-key calls after it cover the
  // remaining count and resolution values.
  const Preferences p = parse_prefer(
      "return=headers-only,count=planned,resolution=merge-duplicates,missing=default,tx=rollback");
  EXPECT_EQ(p.return_, ReturnPreference::headers_only);
  EXPECT_EQ(p.count, CountPreference::planned);
  EXPECT_EQ(p.resolution, Resolution::merge_duplicates);
  EXPECT_EQ(p.missing, MissingPreference::default_);
  EXPECT_TRUE(p.tx_rollback);
  EXPECT_EQ(parse_prefer("count=estimated").count, CountPreference::estimated);
  EXPECT_EQ(parse_prefer("resolution=ignore-duplicates").resolution, Resolution::ignore_duplicates);
}

TEST(Prefer, FirstOccurrenceWins) {
  // For each key only the first valid occurrence is kept, so exact and minimal win over the later
  // values.
  const Preferences p = parse_prefer("count=exact, count=planned, return=minimal, return=representation");
  EXPECT_EQ(p.count, CountPreference::exact);
  EXPECT_EQ(p.return_, ReturnPreference::minimal);
}

TEST(Prefer, MaxAffectedNeedsStrictHandling) {
  // max-affected is honoured only alongside handling=strict, in either order. A non-numeric value,
  // a missing handling token or handling=lenient all leave it unset.
  EXPECT_EQ(parse_prefer("handling=strict, max-affected=5").max_affected, 5);
  EXPECT_EQ(parse_prefer("max-affected=5,handling=strict").max_affected, 5);
  EXPECT_FALSE(parse_prefer("max-affected=5").max_affected.has_value());
  EXPECT_FALSE(parse_prefer("handling=strict, max-affected=x").max_affected.has_value());
  EXPECT_FALSE(parse_prefer("handling=lenient, max-affected=5").max_affected.has_value());
}

TEST(Prefer, ReachesTheRequest) {
  RequestHeaders headers;
  headers.prefer = "return=representation,resolution=merge-duplicates";
  // The Prefer header is parsed into the request's prefer field, and the method passed in is
  // recorded unchanged.
  const auto r = parse_query("on_conflict=ref", headers, Method::post);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->prefer.return_, ReturnPreference::representation);
  EXPECT_EQ(r->prefer.resolution, Resolution::merge_duplicates);
  EXPECT_EQ(r->method, Method::post);
}

}  // namespace
}  // namespace korval::rest
