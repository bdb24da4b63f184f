#include "auth/auth_error.hpp"

namespace korval::auth {

ApiError auth_error(int status, std::string code, std::string message) {
  return errors::make(status, std::move(code), std::move(message));
}

http::Response auth_error_response(const ApiError& error) {
  // Errors from the shared layers (database, JSON) keep their code.
  nlohmann::json body = {{"code", error.code}, {"error_code", error.code}, {"msg", error.message},
                         {"message", error.message}};
  // Extra members some errors carry (weak_password reasons).
  if (error.details.is_object())
    for (const auto& [key, value] : error.details.items())
      if (key != "retry_after") body[key] = value;
  auto response = http::json_response(error.status, body.dump());
  response.set("X-Supabase-Api-Version", "2024-01-01");
  response.set("x-sb-error-code", error.code);
  return response;
}

}  // namespace korval::auth
