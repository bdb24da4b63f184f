/*
 * Turns a read plan into SQLite SQL whose rows are JSON text. build_read asks ReadBuilder for the
 * root's json_object, WHERE and ORDER BY, then adds paging and a separate count query. row_object
 * reaches embeds through embed_expression, which calls row_object, where_clause and order_clause
 * again for the child, so each embed becomes a correlated subquery joined to its parent alias.
 * Filters pass through build_condition and build_tree, which call each other for nested and/or
 * trees, down to build_filter, which converts each value to its column type before binding it.
 */
#include "sql/read_query.hpp"

namespace korval::sql {
namespace {

using db::SqlFragment;

// Builds a SQLite JSON path, which callers bind rather than splice. Example: {"tags", "0"} gives
// $."tags"[0], and {"tags", "-1"} gives $."tags"[#-1], the last element.
std::string json_path_literal(const std::vector<std::string>& path) {
  std::string out = "$";
  for (const auto& key : path) {
    // data->0 and data->-1 index arrays; every other key names a member.
    bool index = !key.empty() && key.find_first_not_of("0123456789", key[0] == '-' ? 1 : 0) == std::string::npos &&
                 key != "-";
    if (index) {
      out += key[0] == '-' ? "[#" + key + "]" : "[" + key + "]";
      continue;
    }
    out += ".\"";
    for (char c : key) {
      // Backslash-escapes quotes and backslashes, so a key such as a"b stays one member name.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

// The expression a filter or order term compares: the column, or a value
// inside a JSON column.
SqlFragment column_expression(const std::string& alias, const schema::Column& column,
                              const std::vector<std::string>& path) {
  SqlFragment f;
  std::string qualified = alias + "." + quote_identifier(column.name);
  if (path.empty()) return f.append(qualified);
  f.append("json_extract(" + qualified + ", ");
  f.bind(json_path_literal(path));
  return f.append(")");
}

Result<SqlFragment> build_filter(const schema::Table& table, const std::string& alias, const rest::Filter& filter) {
  const auto* column = table.find_column(filter.column);
  if (!column) return errors::unknown_column(table.name, filter.column);
  SqlFragment expr = column_expression(alias, *column, filter.json_path);
  // A value inside JSON is compared as text; a column by its own type.
  schema::PgType type = filter.json_path.empty() ? column->type : schema::PgType::text;
  SqlFragment f;
  auto typed = [&](const std::string& text) { return schema::convert_text(type, text); };
  // Each plain comparison converts the filter text with convert_text first. A value that does not
  // fit the type ends the build with that conversion's error, passed through KORVAL_TRY_ASSIGN,
  // and never reaches the SQL.
  auto comparison = [&](const char* op) -> Result<SqlFragment> {
    KORVAL_TRY_ASSIGN(value, typed(filter.value));
    f.append(expr).append(op).bind(std::move(value));
    return f;
  };
  Result<SqlFragment> built = SqlFragment{};
  switch (filter.op) {
    case rest::FilterOp::eq: built = comparison(" = "); break;
    case rest::FilterOp::neq: built = comparison(" <> "); break;
    case rest::FilterOp::gt: built = comparison(" > "); break;
    case rest::FilterOp::gte: built = comparison(" >= "); break;
    case rest::FilterOp::lt: built = comparison(" < "); break;
    case rest::FilterOp::lte: built = comparison(" <= "); break;
    case rest::FilterOp::isdistinct: built = comparison(" IS NOT "); break;
    case rest::FilterOp::like:
    case rest::FilterOp::ilike: {
      std::string pattern = filter.value;
      // '*' stands for SQL's %, so the pattern ab* becomes ab%. The last argument of pg_like is 1
      // for ilike and 0 for like.
      for (auto& c : pattern)
        if (c == '*') c = '%';
      f.append("pg_like(").append(expr).append(", ").bind(pattern);
      f.append(filter.op == rest::FilterOp::ilike ? ", 1)" : ", 0)");
      built = f;
      break;
    }
    case rest::FilterOp::is: {
      // true and false compare against 1 and 0; any other value, null included, becomes IS NULL.
      const char* tail = filter.value == "true" ? " IS 1" : filter.value == "false" ? " IS 0" : " IS NULL";
      f.append(expr).append(tail);
      built = f;
      break;
    }
    case rest::FilterOp::in: {
      // An empty list becomes the constant 0, so an empty in-list matches no row.
      if (filter.values.empty()) {
        f.append("0");
      } else {
        f.append(expr).append(" IN (");
        bool first = true;
        for (const auto& text : filter.values) {
          KORVAL_TRY_ASSIGN(value, typed(text));
          if (!first) f.append(", ");
          first = false;
          f.bind(std::move(value));
        }
        f.append(")");
      }
      built = f;
      break;
    }
  }
  // Errors are returned unchanged. Negation wraps the whole built condition, e.g. a negated eq on
  // 5 gives NOT (col = ?).
  if (!built.ok() || !filter.negate) return built;
  SqlFragment negated;
  negated.append("NOT (").append(built.value()).append(")");
  return negated;
}

// Declared ahead because build_tree and build_condition recurse into each other.
Result<SqlFragment> build_condition(const schema::Table& table, const std::string& alias, const rest::Condition& c);

Result<SqlFragment> build_tree(const schema::Table& table, const std::string& alias, const rest::LogicTree& tree) {
  SqlFragment f;
  f.append(tree.negate ? "NOT (" : "(");
  // An empty or-group is false (0) and an empty and-group is true (1); negate then flips it, e.g.
  // NOT (1).
  if (tree.children.empty()) f.append(tree.is_or ? "0" : "1");
  bool first = true;
  for (const auto& child : tree.children) {
    KORVAL_TRY_ASSIGN(part, build_condition(table, alias, child));
    if (!first) f.append(tree.is_or ? " OR " : " AND ");
    first = false;
    f.append("(").append(part).append(")");
  }
  return f.append(")");
}

Result<SqlFragment> build_condition(const schema::Table& table, const std::string& alias, const rest::Condition& c) {
  // A Condition holds either a single Filter or a shared LogicTree; anything that is not a Filter
  // is read as a tree.
  if (const auto* filter = std::get_if<rest::Filter>(&c.value)) return build_filter(table, alias, *filter);
  return build_tree(table, alias, *std::get<std::shared_ptr<rest::LogicTree>>(c.value));
}

class ReadBuilder {
 public:
  explicit ReadBuilder(const rest::PlanContext& ctx) : ctx_(ctx) {}

  // json_object('key', value, ...) for one row of `node`.
  Result<SqlFragment> row_object(const rest::ReadNode& node) {
    SqlFragment f;
    f.append("json_object(");
    bool first = true;
    for (const auto& field : node.fields) {
      if (!first) f.append(", ");
      first = false;
      // The key becomes a single-quoted literal with inner quotes doubled.
      f.append(string_literal(field.key)).append(", ");
      if (field.column) {
        if (field.json_path.empty()) {
          // A whole column goes through json_output_expression, so booleans and jsonb come out as
          // JSON values rather than raw stored forms.
          f.append(schema::json_output_expression(field.column->type, node.alias + "." + quote_identifier(field.column->name)));
        } else {
          // ->> yields text; -> keeps the JSON value.
          f.append(field.json_path_as_text ? "json_extract(" : "json_quote(json_extract(");
          f.append(node.alias + "." + quote_identifier(field.column->name) + ", ");
          f.bind(json_path_literal(field.json_path));
          f.append(field.json_path_as_text ? ")" : "))");
        }
      } else {
        // A field without a column is an embed, and field.child indexes node.children.
        KORVAL_TRY_ASSIGN(embed, embed_expression(node, node.children[static_cast<std::size_t>(field.child)]));
        f.append(embed);
      }
    }
    return f.append(")");
  }

  // Policy, filters and !inner embeds of a level, ANDed.
  Result<SqlFragment> where_clause(const rest::ReadNode& node) {
    SqlFragment f;
    // The read policy is always the first term, so filters and inner embeds can only narrow the
    // rows it admits.
    f.append("(").append(ctx_.policies.predicate(ctx_.schema, node.table->name, node.alias, ctx_.auth,
                                                 policy::Access::read)).append(")");
    if (node.options) {
      for (const auto& condition : node.options->conditions) {
        KORVAL_TRY_ASSIGN(part, build_condition(*node.table, node.alias, condition));
        f.append(" AND (").append(part).append(")");
      }
    }
    for (const auto& child : node.children) {
      // Only !inner embeds filter the parent. The EXISTS applies the child's own where_clause,
      // policy included, so a parent row stays only if some child row visible under that policy
      // matches.
      if (!child.inner) continue;
      KORVAL_TRY_ASSIGN(child_where, where_clause(child));
      f.append(" AND EXISTS (SELECT 1 FROM ").append(quote_identifier(child.table->name) + " " + child.alias);
      f.append(" WHERE ").append(join_condition(node, child)).append(" AND ").append(child_where).append(")");
    }
    return f;
  }

  Result<SqlFragment> order_clause(const rest::ReadNode& node, bool rowid_default) {
    SqlFragment f;
    if (!node.options || node.options->order.empty()) {
      // With no order terms, rowid order is added only when asked for: for to-many embeds and for
      // root reads restricted to given rowids.
      if (rowid_default) f.append(" ORDER BY " + node.alias + ".rowid");
      return f;
    }
    f.append(" ORDER BY ");
    bool first = true;
    for (const auto& term : node.options->order) {
      if (!first) f.append(", ");
      first = false;
      KORVAL_TRY_ASSIGN(expr, order_expression(node, term));
      f.append(expr).append(term.descending ? " DESC" : " ASC");
      // When no null order is given, descending puts nulls first and ascending puts them last,
      // matching PostgreSQL.
      bool nulls_first = term.nulls == rest::NullsOrder::first ||
                         (term.nulls == rest::NullsOrder::default_ && term.descending);
      f.append(nulls_first ? " NULLS FIRST" : " NULLS LAST");
    }
    return f;
  }

 private:
  static std::string string_literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + "'";
  }

  static std::string join_condition(const rest::ReadNode& parent, const rest::ReadNode& child) {
    // Equates the child's target column with the parent's column, e.g. child.id = parent.client_id
    // for a many-to-one embed.
    return child.alias + "." + quote_identifier(child.relationship.target_column) + " = " + parent.alias + "." +
           quote_identifier(child.relationship.parent_column);
  }

  Result<SqlFragment> order_expression(const rest::ReadNode& node, const rest::OrderTerm& term) {
    if (!term.relation) {
      const auto* column = node.table->find_column(term.column);
      if (!column) return errors::unknown_column(node.table->name, term.column);
      return column_expression(node.alias, *column, term.json_path);
    }
    // order=clients(name).desc: a column of a to-one embed of this level.
    for (const auto& child : node.children) {
      if (child.key != *term.relation) continue;
      // Only to-one embeds can be ordered on, because a to-many child gives several values per
      // parent row.
      if (child.relationship.to_many()) {
        ApiError e = errors::not_embedded(*term.relation);
        e.code = "PGRST118";
        e.message = "A related order on '" + child.key + "' is not possible";
        return e;
      }
      const auto* column = child.table->find_column(term.column);
      if (!column) return errors::unknown_column(child.table->name, term.column);
      SqlFragment f;
      // The scalar subquery yields the child's value for this parent row, or NULL when there is no
      // such row.
      f.append("(SELECT ").append(column_expression(child.alias, *column, term.json_path));
      f.append(" FROM " + quote_identifier(child.table->name) + " " + child.alias + " WHERE " +
               join_condition(node, child) + ")");
      return f;
    }
    return errors::not_embedded(*term.relation);
  }

  Result<SqlFragment> embed_expression(const rest::ReadNode& parent, const rest::ReadNode& child) {
    KORVAL_TRY_ASSIGN(object, row_object(child));
    KORVAL_TRY_ASSIGN(where, where_clause(child));
    SqlFragment f;
    std::string from = " FROM " + quote_identifier(child.table->name) + " " + child.alias + " WHERE " +
                       join_condition(parent, child) + " AND ";
    // To-one embeds take at most one row. json() keeps the object as JSON inside the parent's
    // json_object, and no row gives null.
    if (!child.relationship.to_many()) {
      f.append("json((SELECT ").append(object).append(from).append(where).append(" LIMIT 1))");
      return f;
    }
    KORVAL_TRY_ASSIGN(order, order_clause(child, true));
    // To-many embeds collect each child object into one JSON array, in order_clause order, which
    // defaults to rowid, with '[]' as the fallback.
    f.append("json((SELECT coalesce(json_group_array(json(e.v)), '[]') FROM (SELECT ").append(object);
    f.append(" AS v").append(from).append(where).append(order);
    if (child.options && (child.options->limit || child.options->offset)) {
      // SQLite needs a LIMIT before OFFSET, and -1 means no upper bound, so offset 5 alone gives
      // LIMIT -1 OFFSET 5.
      f.append(" LIMIT ").bind(child.options->limit.value_or(-1));
      f.append(" OFFSET ").bind(child.options->offset.value_or(0));
    }
    return f.append(") e))");
  }

  const rest::PlanContext& ctx_;
};

}  // namespace

// Doubles inner double quotes, so a"b becomes "a""b".
std::string quote_identifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

Result<db::SqlFragment> build_conditions(const schema::Table& table, const std::string& alias,
                                         const std::vector<rest::Condition>& conditions) {
  SqlFragment f;
  // Starts from 1, so an empty list gives a condition that is always true, and each condition is
  // ANDed onto it.
  f.append("1");
  for (const auto& condition : conditions) {
    KORVAL_TRY_ASSIGN(part, build_condition(table, alias, condition));
    f.append(" AND (").append(part).append(")");
  }
  return f;
}

Result<ReadQueries> build_read(const rest::PlanContext& ctx, const rest::ReadNode& root,
                               std::optional<std::int64_t> max_rows, const std::optional<std::string>& restrict_rowids) {
  ReadBuilder builder(ctx);
  KORVAL_TRY_ASSIGN(object, builder.row_object(root));
  KORVAL_TRY_ASSIGN(where, builder.where_clause(root));
  // restrict_rowids is a JSON array such as [3,7], which json_each expands into one row per rowid.
  if (restrict_rowids) {
    where.append(" AND " + root.alias + ".rowid IN (SELECT value FROM json_each(").bind(*restrict_rowids).append("))");
  }
  KORVAL_TRY_ASSIGN(order, builder.order_clause(root, restrict_rowids.has_value()));
  std::string from = " FROM " + quote_identifier(root.table->name) + " " + root.alias + " WHERE ";

  ReadQueries q;
  q.rows.append("SELECT ").append(object).append(from).append(where).append(order);
  std::optional<std::int64_t> limit = root.options ? root.options->limit : std::nullopt;
  // max_rows caps the requested limit. With max_rows 100, a limit of 500 or no limit becomes 100,
  // while a limit of 20 stays 20.
  if (max_rows && (!limit || *limit > *max_rows)) limit = max_rows;
  std::int64_t offset = root.options && root.options->offset ? *root.options->offset : 0;
  // As for embeds, an offset without a limit is sent as LIMIT -1.
  if (limit || offset) {
    q.rows.append(" LIMIT ").bind(limit.value_or(-1));
    q.rows.append(" OFFSET ").bind(offset);
  }
  // The count shares FROM and WHERE but has no order or paging, so it counts every matching row.
  q.count.append("SELECT count(*)").append(from).append(where);
  return q;
}

}  // namespace korval::sql
