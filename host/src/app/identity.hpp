// Who the host is and how its single window looks: fixed values, shared by every
// platform layer.
#pragma once

#include <string_view>

namespace korval::app {

struct Identity {
  std::string_view product_name = "Korval";
  std::string_view version = "1.0.0";
  std::string_view application_id = "com.korval.desktop";
  std::string_view description = "Korval - Solution professionnelle de gestion d'entreprise";
  std::string_view folder_name = "korval";  // per-user config, data and cache folders
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view start_page = "index.html";
  std::string_view title = "Korval - Gestion d'entreprise";
  int width = 1280;
  int height = 800;
  int min_width = 1024;
  int min_height = 600;
  int icon_size = 32;
};

inline constexpr Identity kIdentity{};
inline constexpr WindowConfig kMainWindow{};

// The private origin the interface is served from. Never change it: the web view keeps
// local storage (and so the signed-in session) in a folder named after it.
inline constexpr std::string_view kAppScheme = "korval";
inline constexpr std::string_view kAppOrigin = "korval://app";

}  // namespace korval::app
