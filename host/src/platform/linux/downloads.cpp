// Downloads (PDFs the interface saves): written to the user's download folder under the
// name the page suggests, reduced to a plain file name, never over an existing file.
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/linux/gtk_parts.hpp"

namespace korval::platform::gtk {
namespace {

namespace fs = std::filesystem;

// Trace: "a/../.hidden\n.pdf" keeps "hidden.pdf". The part after the last "/" or "\" is kept,
// control characters are removed, then leading dots. A null or fully stripped name becomes
// "telechargement".
std::string safe_file_name(const char* suggested) {
  std::string name = suggested != nullptr ? suggested : "";
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  return name.empty() ? "telechargement" : name;
}

// "facture.pdf", then "facture (1).pdf", "facture (2).pdf"…
fs::path unused_path(const fs::path& folder, const std::string& name) {
  const fs::path wanted = folder / name;
  std::error_code error;
  if (!fs::exists(wanted, error)) return wanted;
  const std::string stem = wanted.stem().string();
  const std::string extension = wanted.extension().string();
  for (int counter = 1;; ++counter) {
    const fs::path candidate = folder / (stem + " (" + std::to_string(counter) + ")" + extension);
    if (!fs::exists(candidate, error)) return candidate;
  }
}

// The folder is created first because it may not exist yet; creation errors are ignored here.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested_name, gpointer) {
  const fs::path folder = user_folders().downloads;
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path destination = unused_path(folder, safe_file_name(suggested_name));
  // WebKit takes the destination as a file URI, so the local path is converted and the copy freed
  // after use.
  gchar* uri = g_filename_to_uri(destination.c_str(), nullptr, nullptr);
  // Together with unused_path, this keeps WebKit from replacing a file that appeared between the
  // check and the write.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  // TRUE tells WebKit the destination has been decided, so no default choice is made.
  return TRUE;
}

// WebKit still emits "finished" after "failed", so the mark set by on_failed keeps a failed
// download from being logged as saved.
void on_finished(WebKitDownload* download, gpointer) {
  if (g_object_get_data(G_OBJECT(download), "korval-failed") != nullptr) return;  // "failed" said it
  const char* destination = webkit_download_get_destination(download);
  // The destination can be null if no path was ever set; the log then shows "?".
  gchar* path = destination != nullptr ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
  std::cout << "Téléchargement enregistré: " << (path != nullptr ? path : "?") << std::endl;
  g_free(path);
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  // The mark is stored on the download object itself, so it lasts exactly as long as that
  // download.
  g_object_set_data(G_OBJECT(download), "korval-failed", GINT_TO_POINTER(1));
  std::cout << "Téléchargement échoué: " << error->message << std::endl;
}

// The handlers are connected per download, as each download emits its own signals.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

// Must be called on the web context before any page can start a download.
void handle_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace korval::platform::gtk
