// Linux answers for the user's folders (XDG, through GLib) and for opening an address
// with the default application (GIO, which follows the desktop's MIME associations).
#include <gio/gio.h>

#include <iostream>

#include "app/identity.hpp"
#include "platform/platform.hpp"

namespace korval::platform {

UserFolders user_folders() {
  const std::string name(app::kIdentity.folder_name);
  UserFolders folders;
  folders.config = std::filesystem::path(g_get_user_config_dir()) / name;
  folders.data = std::filesystem::path(g_get_user_data_dir()) / name;
  folders.cache = std::filesystem::path(g_get_user_cache_dir()) / name;
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  folders.downloads = downloads != nullptr ? std::filesystem::path(downloads)
                                           : std::filesystem::path(g_get_home_dir()) / "Downloads";
  return folders;
}

void open_with_system(const std::string& address) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::cout << "Impossible d'ouvrir " << address << " : " << error->message << std::endl;
    g_error_free(error);
  }
}

}  // namespace korval::platform
