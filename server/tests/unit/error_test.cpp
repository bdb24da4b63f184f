// The error constructors: each code with its HTTP status and PostgREST/Postgres
// wording, and the JSON body every client reads (code, message, details, hint).
#include <gtest/gtest.h>

#include <string>

#include "errors/error.hpp"

namespace korval {
namespace {

// One expected result per constructor; details and hint are JSON so that nullptr checks for a JSON
// null, and name becomes the test's name.
struct ErrorCase {
  std::string name;
  ApiError error;
  int status;
  std::string code;
  std::string message;
  nlohmann::json details;
  nlohmann::json hint;
};

// Parameterised fixture: each ErrorCase below runs GiveStatusCodeAndWording once.
class ErrorConstructors : public ::testing::TestWithParam<ErrorCase> {};

// Compares all five fields, so a change in wording or status of any constructor fails only its own
// named case.
TEST_P(ErrorConstructors, GiveStatusCodeAndWording) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(c.error.status, c.status);
  EXPECT_EQ(c.error.code, c.code);
  EXPECT_EQ(c.error.message, c.message);
  EXPECT_EQ(c.error.details, c.details);
  EXPECT_EQ(c.error.hint, c.hint);
}

using nlohmann::json;

// Cases show the branches inside the constructors: parse_error with an empty message falls back to
// the quoted "failed to parse ..." text; relation_not_found adds a hint only when a suggestion is
// given; function_not_found words details differently for an empty argument list;
// permission_denied and row_security give 401 when their flag is true and 403 when false;
// method_not_allowed expands a bare method into a sentence but uses a full sentence as given. The
// last lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorConstructors,
    ::testing::Values(
        ErrorCase{"parse",
                  errors::parse_error("select parameter (id,,name)",
                                      "\"failed to parse select parameter (id,,name)\" (line 1, column 4)",
                                      "unexpected \",\""),
                  400, "PGRST100", "\"failed to parse select parameter (id,,name)\" (line 1, column 4)",
                  "unexpected \",\"", nullptr},
        ErrorCase{"parse_no_message", errors::parse_error("limit parameter (x)", "", ""), 400, "PGRST100",
                  "\"failed to parse limit parameter (x)\"", nullptr, nullptr},
        ErrorCase{"invalid_body", errors::invalid_body(""), 400, "PGRST102", "Empty or invalid json", nullptr, nullptr},
        ErrorCase{"keys_mismatch", errors::invalid_body("All object keys must match"), 400, "PGRST102",
                  "All object keys must match", nullptr, nullptr},
        ErrorCase{"range", errors::range_not_satisfiable(50, 42), 416, "PGRST103", "Requested range not satisfiable",
                  "An offset of 50 was requested, but there are only 42 rows.", nullptr},
        ErrorCase{"schema", errors::schema_not_exposed("x"), 406, "PGRST106",
                  "The schema must be one of the following: public", nullptr, nullptr},
        ErrorCase{"accept", errors::unsupported_accept("text/html"), 406, "PGRST107",
                  "None of these media types are available: text/html", nullptr, nullptr},
        ErrorCase{"not_embedded", errors::not_embedded("x"), 400, "PGRST108",
                  "'x' is not an embedded resource in this request", nullptr,
                  "Verify that 'x' is included in the 'select' query parameter."},
        ErrorCase{"single", errors::single_object_expected(0), 406, "PGRST116",
                  "JSON object requested, multiple (or no) rows returned", "The result contains 0 rows", nullptr},
        ErrorCase{"relation_hint", errors::relation_not_found("sales", "clientz", std::string("clients")), 400,
                  "PGRST200", "Could not find a relationship between 'sales' and 'clientz' in the schema cache",
                  "Searched for a foreign key relationship between 'sales' and 'clientz' in the schema 'public', "
                  "but no matches were found.",
                  "Perhaps you meant 'clients' instead of 'clientz'."},
        ErrorCase{"relation", errors::relation_not_found("sales", "zzz", std::nullopt), 400, "PGRST200",
                  "Could not find a relationship between 'sales' and 'zzz' in the schema cache",
                  "Searched for a foreign key relationship between 'sales' and 'zzz' in the schema 'public', "
                  "but no matches were found.",
                  nullptr},
        ErrorCase{"column_not_found", errors::column_not_found("t", "x"), 400, "PGRST204",
                  "Could not find the 'x' column of 't' in the schema cache", nullptr, nullptr},
        ErrorCase{"unknown_column", errors::unknown_column("t", "x"), 400, "42703", "column t.x does not exist",
                  nullptr, nullptr},
        ErrorCase{"table", errors::table_not_found("x"), 404, "42P01", "relation \"public.x\" does not exist",
                  nullptr, nullptr},
        ErrorCase{"function", errors::function_not_found("f", "a, b"), 404, "PGRST202",
                  "Could not find the function public.f(a, b) in the schema cache",
                  "Searched for the function public.f with parameters a, b or with a single unnamed json/jsonb "
                  "parameter, but no matches were found in the schema cache.",
                  nullptr},
        ErrorCase{"function_no_args", errors::function_not_found("f", ""), 404, "PGRST202",
                  "Could not find the function public.f() in the schema cache",
                  "Searched for the function public.f without parameters, but no matches were found in the "
                  "schema cache.",
                  nullptr},
        ErrorCase{"invalid_text", errors::invalid_text("integer", "abc"), 400, "22P02",
                  "invalid input syntax for type integer: \"abc\"", nullptr, nullptr},
        ErrorCase{"jwt", errors::jwt_invalid("JWT expired"), 401, "PGRST301", "JWT expired", nullptr, nullptr},
        ErrorCase{"denied_anon", errors::permission_denied("sales", true), 401, "42501",
                  "permission denied for table sales", nullptr, nullptr},
        ErrorCase{"denied_user", errors::permission_denied("sales", false), 403, "42501",
                  "permission denied for table sales", nullptr, nullptr},
        ErrorCase{"rls_anon", errors::row_security("sales", true), 401, "42501",
                  "new row violates row-level security policy for table \"sales\"", nullptr, nullptr},
        ErrorCase{"rls_user", errors::row_security("sales", false), 403, "42501",
                  "new row violates row-level security policy for table \"sales\"", nullptr, nullptr},
        ErrorCase{"filter_required", errors::filter_required(), 400, "21000",
                  "A filter is required to update or delete rows", nullptr, "Add a filter such as id=eq.<value>"},
        ErrorCase{"method", errors::method_not_allowed("PUT"), 405, "PGRST101", "Method PUT is not allowed", nullptr,
                  nullptr},
        ErrorCase{"method_sentence", errors::method_not_allowed("Cannot use the PUT method on RPC"), 405, "PGRST101",
                  "Cannot use the PUT method on RPC", nullptr, nullptr},
        ErrorCase{"too_large", errors::payload_too_large(), 413, "PGRST413", "Payload too large",
                  "The request body exceeds the server's limit.", nullptr},
        ErrorCase{"internal", errors::internal("boom"), 500, "XX000", "boom", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ErrorCase>& param_info) { return param_info.param.name; });

// to_json always has exactly four keys, with details and hint written as null when unset rather
// than left out.
TEST(ApiErrorJson, HasExactlyTheFourPostgrestFields) {
  const json body = errors::single_object_expected(2).to_json();
  EXPECT_EQ(body, json::parse(R"({"code":"PGRST116","message":"JSON object requested, multiple (or no) rows returned",
                                   "details":"The result contains 2 rows","hint":null})"));
  const json other = errors::table_not_found("x").to_json();
  EXPECT_EQ(other.size(), 4u);
  EXPECT_TRUE(other.at("details").is_null());
  EXPECT_TRUE(other.at("hint").is_null());
}

}  // namespace
}  // namespace korval
