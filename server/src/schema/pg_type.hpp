// PostgreSQL column types and the conversion of input values into them.
// Values from a JSON body and from a filter's text are checked and converted
// here, with PostgreSQL's wording when they do not fit (22P02).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "db/value.hpp"

namespace korval::schema {

enum class PgType { uuid, text, integer, numeric, boolean, date, timestamptz, jsonb };

PgType pg_type_from_declared(std::string_view declared);
std::string_view pg_type_name(PgType type);

// A JSON body value → the stored form (nulls pass as null).
Result<db::SqlValue> convert_json(PgType type, const nlohmann::json& value);
// A filter's text → the stored form, so comparisons use the column's type.
Result<db::SqlValue> convert_text(PgType type, std::string_view text);

// The SQL expression that renders the stored column as a JSON value inside
// json_object(): booleans as true/false, jsonb as JSON, others as they are.
std::string json_output_expression(PgType type, const std::string& qualified_column);

}  // namespace korval::schema
