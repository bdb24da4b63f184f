// Pieces of the GTK/WebKitGTK layer shared between its files: the run's state and the
// functions that wire one concern each (scheme serving, downloads, printing, pop-ups).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/host_application.hpp"
#include "platform/platform.hpp"

namespace korval::platform::gtk {

struct RunState {
  app::HostApplication* application = nullptr;
  RunOptions options;
  WebKitWebContext* context = nullptr;
  WebKitWebView* main_view = nullptr;
  GtkWidget* main_window = nullptr;
  bool page_loaded_once = false;
  int exit_status = 0;
};

RunState& run_state();

// korval://app/… answered from the host application, off the main thread.
void register_app_scheme(WebKitWebContext* context, app::HostApplication& application);

// Saves downloads into the user's download folder under the name the page gives.
void handle_downloads(WebKitWebContext* context);

// The print signal of a view: the dialog normally, a PDF file in test runs.
void handle_printing(WebKitWebView* view);

// Navigation decisions and window.open for a view (main window or pop-up).
void handle_navigation(WebKitWebView* view);

// Whether a URI belongs to the interface's own origin.
bool is_app_uri(const char* uri);

}  // namespace korval::platform::gtk
