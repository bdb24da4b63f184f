// The constructors of every ApiError the server answers with: code, HTTP status
// and the PostgREST/Postgres wording of message, details and hint. Turning an
// ApiError into an HTTP response (headers, WWW-Authenticate) is error_http's job.
#include "errors/error.hpp"

#include <string>
#include <utility>

namespace korval {

// All four keys are written whatever their values, so clients find "details" and "hint" even when
// they are null.
nlohmann::json ApiError::to_json() const {
  return nlohmann::json{{"code", code}, {"message", message}, {"details", details}, {"hint", hint}};
}

namespace errors {

// Every constructor below builds its error here. details and hint are JSON, so null can be passed
// where there is nothing to say.
ApiError make(int status, std::string code, std::string message, nlohmann::json details, nlohmann::json hint) {
  ApiError e;
  e.status = status;
  e.code = std::move(code);
  e.message = std::move(message);
  e.details = std::move(details);
  e.hint = std::move(hint);
  return e;
}

namespace {

// An empty string becomes JSON null, so the response reads "details": null rather than "".
nlohmann::json text_or_null(const std::string& s) {
  return s.empty() ? nlohmann::json(nullptr) : nlohmann::json(s);
}

// "invoices" becomes "public.invoices". A name that already holds a dot is kept as it is.
std::string qualified(const std::string& name) {
  return name.find('.') == std::string::npos ? "public." + name : name;
}

}  // namespace

ApiError parse_error(const std::string& what, const std::string& message, const std::string& details) {
  // Without a message, the text is the quoted phrase itself, quote marks included. For example,
  // what "order" gives "\"failed to parse order\"".
  std::string text = message.empty() ? "\"failed to parse " + what + "\"" : message;
  return make(400, "PGRST100", std::move(text), text_or_null(details));
}

ApiError invalid_body(const std::string& details) {
  // Details beginning "All object keys must match" become the message itself with no details. Any
  // other details go under a generic message.
  if (details.starts_with("All object keys must match")) return make(400, "PGRST102", details);
  return make(400, "PGRST102", "Empty or invalid json", text_or_null(details));
}

// Offset 20 with total 5 gives "An offset of 20 was requested, but there are only 5 rows."
ApiError range_not_satisfiable(long long offset, long long total) {
  return make(416, "PGRST103", "Requested range not satisfiable",
              "An offset of " + std::to_string(offset) + " was requested, but there are only " +
                  std::to_string(total) + " rows.");
}

// The requested schema is not used. The answer names public as the only schema.
ApiError schema_not_exposed(const std::string& /*schema*/) {
  return make(406, "PGRST106", "The schema must be one of the following: public");
}

ApiError unsupported_accept(const std::string& accept) {
  return make(406, "PGRST107", "None of these media types are available: " + accept);
}

ApiError not_embedded(const std::string& name) {
  return make(400, "PGRST108", "'" + name + "' is not an embedded resource in this request", nullptr,
              "Verify that '" + name + "' is included in the 'select' query parameter.");
}

// Reached with 0 rows or with 2 or more. The count is reported in details.
ApiError single_object_expected(long long rows) {
  return make(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
              "The result contains " + std::to_string(rows) + " rows");
}

ApiError relation_not_found(const std::string& parent, const std::string& name,
                            const std::optional<std::string>& suggestion) {
  nlohmann::json hint = nullptr;
  // The hint exists only when a suggestion was found. Otherwise it stays null.
  if (suggestion) hint = "Perhaps you meant '" + *suggestion + "' instead of '" + name + "'.";
  return make(400, "PGRST200",
              "Could not find a relationship between '" + parent + "' and '" + name + "' in the schema cache",
              "Searched for a foreign key relationship between '" + parent + "' and '" + name +
                  "' in the schema 'public', but no matches were found.",
              std::move(hint));
}

ApiError column_not_found(const std::string& table, const std::string& column) {
  return make(400, "PGRST204", "Could not find the '" + column + "' column of '" + table + "' in the schema cache");
}

ApiError unknown_column(const std::string& table, const std::string& column) {
  return make(400, "42703", "column " + table + "." + column + " does not exist");
}

ApiError table_not_found(const std::string& table) {
  return make(404, "42P01", "relation \"" + qualified(table) + "\" does not exist");
}

ApiError function_not_found(const std::string& name, const std::string& args) {
  const std::string fn = qualified(name);
  const std::string message = "Could not find the function " + fn + "(" + args + ") in the schema cache";
  // With no arguments the details say "without parameters". Otherwise they name the arguments and
  // mention the single json/jsonb form.
  const std::string details =
      args.empty() ? "Searched for the function " + fn +
                         " without parameters, but no matches were found in the schema cache."
                   : "Searched for the function " + fn + " with parameters " + args +
                         " or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.";
  return make(404, "PGRST202", message, details);
}

ApiError invalid_text(const std::string& type, const std::string& value) {
  return make(400, "22P02", "invalid input syntax for type " + type + ": \"" + value + "\"");
}

ApiError jwt_invalid(const std::string& message) { return make(401, "PGRST301", message); }

// An anonymous caller gets 401 and an authenticated one 403, both with SQLSTATE 42501.
ApiError permission_denied(const std::string& table, bool anonymous) {
  return make(anonymous ? 401 : 403, "42501", "permission denied for table " + table);
}

// Uses the same 401/403 choice as permission_denied, for a row refused by a policy check.
ApiError row_security(const std::string& table, bool anonymous) {
  return make(anonymous ? 401 : 403, "42501",
              "new row violates row-level security policy for table \"" + table + "\"");
}

ApiError filter_required() {
  return make(400, "21000", "A filter is required to update or delete rows", nullptr,
              "Add a filter such as id=eq.<value>");
}

// "PUT" becomes "Method PUT is not allowed". Text that contains a space is used as the message
// unchanged.
ApiError method_not_allowed(const std::string& what) {
  // A bare method name ("PUT") gets a sentence; a sentence is kept as given.
  const std::string message =
      what.find(' ') == std::string::npos ? "Method " + what + " is not allowed" : what;
  return make(405, "PGRST101", message);
}

ApiError payload_too_large() {
  return make(413, "PGRST413", "Payload too large", "The request body exceeds the server's limit.");
}

// Always status 500 with code XX000. The message is passed through exactly as the caller gave it.
ApiError internal(const std::string& message) { return make(500, "XX000", message); }

}  // namespace errors
}  // namespace korval
