// Errors of the auth service, in GoTrue's shape: the same text under `msg`
// and `message`, the same code under `code` and `error_code`, so every
// supabase-js version reads them.
#pragma once

#include <string>

#include "errors/error.hpp"
#include "http/message.hpp"

namespace korval::auth {

ApiError auth_error(int status, std::string code, std::string message);
http::Response auth_error_response(const ApiError& error);

}  // namespace korval::auth
