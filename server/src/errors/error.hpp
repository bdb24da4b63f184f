// ApiError: the one error shape of the server. Every layer reports failures as
// an ApiError carrying the HTTP status and the PostgREST/GoTrue body fields;
// errors/error_http.cpp turns it into a response, and the constructors below
// are the only place where codes and statuses are chosen.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace korval {

struct ApiError {
  int status = 500;
  std::string code;                       // PGRSTxxx, a SQLSTATE, or a GoTrue error_code
  std::string message;
  nlohmann::json details = nullptr;       // string, array or null
  nlohmann::json hint = nullptr;          // string or null

  nlohmann::json to_json() const;
};

namespace errors {

// Any error by its parts, for refusals that have no constructor of their own.
ApiError make(int status, std::string code, std::string message, nlohmann::json details = nullptr,
              nlohmann::json hint = nullptr);

// PGRST100: the query string could not be parsed. `message` is the body's message
// as given (the query parsers pass "\"failed to parse select parameter (id,,name)\"
// (line 1, column 4)"); when empty it becomes "\"failed to parse <what>\"".
ApiError parse_error(const std::string& what, const std::string& message, const std::string& details);
ApiError invalid_body(const std::string& details);                        // PGRST102
ApiError range_not_satisfiable(long long offset, long long total);        // PGRST103
ApiError schema_not_exposed(const std::string& schema);                   // PGRST106
ApiError unsupported_accept(const std::string& accept);                   // PGRST107
ApiError not_embedded(const std::string& name);                           // PGRST108
ApiError single_object_expected(long long rows);                          // PGRST116
ApiError relation_not_found(const std::string& parent, const std::string& name,
                            const std::optional<std::string>& suggestion); // PGRST200
ApiError column_not_found(const std::string& table, const std::string& column);  // PGRST204 (payload / columns)
ApiError unknown_column(const std::string& table, const std::string& column);    // 42703 (select / filter / order)
ApiError table_not_found(const std::string& table);                       // 42P01 → 404
ApiError function_not_found(const std::string& name, const std::string& args);   // PGRST202
ApiError invalid_text(const std::string& type, const std::string& value);  // 22P02
ApiError jwt_invalid(const std::string& message);                          // PGRST301 → 401
ApiError permission_denied(const std::string& table, bool anonymous);      // 42501
ApiError row_security(const std::string& table, bool anonymous);           // 42501, WITH CHECK
ApiError filter_required();                                                // 21000, UPDATE/DELETE without WHERE
ApiError method_not_allowed(const std::string& what);
ApiError payload_too_large();
ApiError internal(const std::string& message);

}  // namespace errors
}  // namespace korval
