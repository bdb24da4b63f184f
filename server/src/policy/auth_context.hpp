// Who is calling: decided from the request's JWT by the auth layer, read by
// the policies.
#pragma once

#include <string>

namespace korval::policy {

enum class Role { anon, authenticated, service };

struct AuthContext {
  Role role = Role::anon;
  std::string user_id;      // empty for anon and service
  std::string email;
  bool super_admin = false;

  bool anonymous() const { return role == Role::anon; }
};

}  // namespace korval::policy
