// Result<T>: a value or an ApiError. Expected failures (bad input, refused
// access, constraint violations) travel as values; exceptions are kept for
// programmer errors and start-up.
#pragma once

#include <utility>
#include <variant>

#include "errors/error.hpp"

namespace korval {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}              // NOLINT: implicit on purpose
  Result(ApiError error) : state_(std::move(error)) {}       // NOLINT

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const ApiError& error() const { return std::get<ApiError>(state_); }
  ApiError&& take_error() { return std::get<ApiError>(std::move(state_)); }

 private:
  std::variant<T, ApiError> state_;
};

// For operations that yield nothing but may fail.
struct Ok {};
using Status = Result<Ok>;
inline Status ok_status() { return Ok{}; }

}  // namespace korval

// Propagates an error out of a function returning any Result<U>.
#define KORVAL_TRY_ASSIGN(var, expr)                 \
  auto var##_result_ = (expr);                       \
  if (!var##_result_.ok()) return var##_result_.take_error(); \
  auto var = std::move(var##_result_).value()

#define KORVAL_TRY(expr)                                 \
  do {                                                   \
    auto korval_status_ = (expr);                        \
    if (!korval_status_.ok()) return korval_status_.take_error(); \
  } while (0)
