// What a platform layer gives the rest of the host. The Linux layer (GTK 3 + WebKitGTK)
// lives in platform/linux/; a Windows layer (WebView2) would implement the same
// functions in platform/windows/. Nothing outside platform/ includes a toolkit header.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/host_application.hpp"

namespace korval::platform {

struct UserFolders {
  std::filesystem::path config;     // <user config>/korval
  std::filesystem::path data;       // <user data>/korval
  std::filesystem::path cache;      // <user cache>/korval
  std::filesystem::path downloads;  // the user's download folder
};

UserFolders user_folders();

// Opens an address with the system's default handler (browser, mail program, dialler).
void open_with_system(const std::string& address);

// Options read by the test and benchmark runs; all empty in normal use.
struct RunOptions {
  std::optional<std::string> print_to_file;    // print without a dialog, to this PDF
  std::optional<std::string> ready_selector;   // print "korval: page ready" once it shows
  bool developer_tools = false;
  bool console_to_stdout = false;
};

// Prepares the toolkit; false (with a reason) when there is no display.
bool initialise_toolkit(int& argc, char**& argv, std::string& reason);

// Creates the main window with its web view on the start page and runs the event loop
// until the window closes. Returns the process exit status.
int run_main_window(app::HostApplication& application, const RunOptions& options);

// Ends the event loop from any thread with the given exit status.
void request_quit(int exit_status);

// Shows the fatal start-up error and ends the event loop with status 1 (any thread).
void report_fatal_error(const std::string& message);

// Shows a fatal error before any event loop runs (a dialog when a display is there).
void show_fatal_error_now(const std::string& message);

}  // namespace korval::platform
