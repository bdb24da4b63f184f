// The main window: GTK window with the fixed title, sizes and icon, a web view with
// persistent storage in the user's folders, the korval:// scheme, the invoke bridge's
// message handler, and the event loop. Also the fatal-error paths.
#include <glib-unix.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/identity.hpp"
#include "assets/asset_lookup.hpp"
#include "bridge/injected_scripts.hpp"
#include "platform/linux/gtk_parts.hpp"

namespace korval::platform {
namespace gtk {

// A single function-local state shared by every GTK callback; callbacks pass no user data and read
// it from here.
RunState& run_state() {
  static RunState state;
  return state;
}

namespace {

std::string fatal_text(const std::string& cause) {
  return "Échec de l'exécution de l'application Korval : " + cause;
}

// The application icon at 32 × 32 RGBA, drawn from the interface's own logo.
GdkPixbuf* load_window_icon() {
  // The paths are tried in order; the first asset that is found, decompresses and decodes becomes
  // the icon.
  const auto& table = assets::embedded_asset_table();
  for (const char* path : {"/logo192.png", "/logo512.png", "/favicon.svg", "/favicon.ico", "/favicon.png"}) {
    const assets::AssetEntry* entry = assets::find_entry(table, path);
    const auto bytes = entry != nullptr ? assets::decompress(*entry) : std::nullopt;
    if (!bytes) continue;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* icon = nullptr;
    // The loader is closed in both branches, as GdkPixbuf expects before it is unreferenced.
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      GdkPixbuf* full = gdk_pixbuf_loader_get_pixbuf(loader);
      const int size = app::kMainWindow.icon_size;
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_BILINEAR);
      // gdk_pixbuf_add_alpha returns a new pixbuf, so the scaled one is released whenever it was
      // replaced.
      icon = gdk_pixbuf_get_has_alpha(scaled) ? scaled : gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
      if (icon != scaled) g_object_unref(scaled);
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    // The caller owns the returned reference.
    if (icon != nullptr) return icon;
  }
  return nullptr;
}

// Every path sends exactly one reply, either a value or an error, and returns TRUE to show the
// message was handled.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "invalid invoke message: not a string");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(message);
  // The call runs synchronously on the main thread, so a slow command holds up the interface until
  // it returns.
  const Result<std::string> answer = run_state().application->invoke(text);
  g_free(text);
  if (answer.ok()) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.value().c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
  }
  return TRUE;
}

// Data and cache live under the user's folders, so local storage and cookies survive restarts.
WebKitWebContext* create_web_context(const UserFolders& folders) {
  const std::string data = (folders.data / "webview").string();
  const std::string cache = (folders.cache / "webview").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  const std::string cookies = (folders.data / "webview" / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // The context keeps its own reference to the manager, so the local one is dropped.
  g_object_unref(manager);
  return context;
}

WebKitSettings* create_settings(const RunOptions& options) {
  return webkit_settings_new_with_settings(
      "enable-developer-extras", options.developer_tools,
      "enable-write-console-messages-to-stdout", options.console_to_stdout,
      "media-playback-requires-user-gesture", FALSE,
      // Receipts open their window after awaiting data, when the click's gesture is over.
      "javascript-can-open-windows-automatically", TRUE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer);

// A crash before any application page has loaded is treated as an engine that cannot start and
// ends the run; later crashes only reload the view.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  if (!run_state().page_loaded_once) {
    report_fatal_error(fatal_text("le moteur web n'a pas pu démarrer"));
    return;
  }
  std::cout << "Processus web arrêté (" << static_cast<int>(reason) << "), rechargement" << std::endl;
  webkit_web_view_reload(view);
}

// A null value means the script threw or the call failed, and then error is set.
void on_ready_checked(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) {
    std::cout << "korval: page ready" << std::endl;
    g_object_unref(value);
  } else {
    std::cout << "korval: ready check failed: " << error->message << std::endl;
    g_error_free(error);
  }
}

// For measurements: waits in the page until the selector matches, then two frames.
void watch_for_ready_selector(WebKitWebView* view, const std::string& selector) {
  // The selector is passed as a named argument, not pasted into the source, so quotes in it cannot
  // break the script. The check is polled every 20 ms.
  static const char* body =
      "return await new Promise((resolve) => {"
      "  const check = () => document.querySelector(selector)"
      "    ? requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)))"
      "    : setTimeout(check, 20);"
      "  check();"
      "});";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "selector", "s", selector.c_str());
  // The floating GVariant from g_variant_dict_end is consumed by the call.
  webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, on_ready_checked, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // about:blank and foreign pages do not count as loaded, so the crash handling and the ready
  // check only start with the interface itself.
  if (event != WEBKIT_LOAD_FINISHED || !is_app_uri(webkit_web_view_get_uri(view))) return;
  const bool first = !run_state().page_loaded_once;
  run_state().page_loaded_once = true;
  // The ready check runs only after the first load, not after reloads.
  if (first && run_state().options.ready_selector) watch_for_ready_selector(view, *run_state().options.ready_selector);
}

GtkWidget* create_main_window() {
  const auto& config = app::kMainWindow;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), std::string(config.title).c_str());
  gtk_window_set_role(GTK_WINDOW(window), std::string(config.label).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  GdkGeometry minimum{};
  minimum.min_width = config.min_width;
  minimum.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  if (GdkPixbuf* icon = load_window_icon()) {
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
  }
  // Closing the window ends gtk_main, so run_main_window returns with the stored exit status.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  return window;
}

WebKitWebView* create_web_view(WebKitWebContext* context, const RunOptions& options) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler(bridge::kMessageHandlerName);
  // The handler must be registered on the content manager before the view is built, or the page
  // cannot post messages to it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  // The detailed signal name limits the callback to this one handler's messages.
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_bridge_message), nullptr);
  WebKitSettings* settings = create_settings(options);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "website-policies", policies, nullptr));
  // The view holds its own references to these objects, so the local ones are released.
  g_object_unref(policies);
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  return view;
}

// The start page loads once the backend answers: the interface gives its settings file
// only two seconds. Until then the view shows a blank page, its web process already up.
gboolean load_start_page_when_ready(gpointer) {
  auto& state = run_state();
  if (!state.application->backend_ready()) return G_SOURCE_CONTINUE;
  const std::string start = std::string(app::kAppOrigin) + "/" + std::string(app::kMainWindow.start_page);
  webkit_web_view_load_uri(state.main_view, start.c_str());
  return G_SOURCE_REMOVE;
}

// Signals arrive on the main loop here, so quitting follows the same path as an in-page request,
// with status 0.
gboolean on_termination_signal(gpointer) {
  request_quit(0);
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace gtk

bool initialise_toolkit(int& argc, char**& argv, std::string& reason) {
  // The program and application names are set before gtk_init_check so the toolkit picks them up.
  g_set_prgname(std::string(app::kIdentity.application_id).c_str());
  g_set_application_name(std::string(app::kIdentity.product_name).c_str());
  if (!gtk_init_check(&argc, &argv)) {
    reason = "aucun affichage disponible";
    return false;
  }
  // SIGTERM and SIGINT both end the loop normally, so main still stops the local server
  // afterwards.
  g_unix_signal_add(SIGTERM, gtk::on_termination_signal, nullptr);
  g_unix_signal_add(SIGINT, gtk::on_termination_signal, nullptr);
  return true;
}

int run_main_window(app::HostApplication& application, const RunOptions& options) {
  auto& state = gtk::run_state();
  state.application = &application;
  state.options = options;
  // The scheme handler and the download handler are attached to the context before any view
  // exists, so the first load already goes through them.
  state.context = gtk::create_web_context(user_folders());
  gtk::register_app_scheme(state.context, application);
  gtk::handle_downloads(state.context);

  state.main_window = gtk::create_main_window();
  state.main_view = gtk::create_web_view(state.context, options);
  gtk::handle_navigation(state.main_view);
  gtk::handle_printing(state.main_view);
  gtk_container_add(GTK_CONTAINER(state.main_window), GTK_WIDGET(state.main_view));
  // A backend that is ready at once, such as a configured one, loads the start page straight away;
  // otherwise a blank page loads now and the timer keeps checking.
  if (gtk::load_start_page_when_ready(nullptr) == G_SOURCE_CONTINUE) {
    webkit_web_view_load_uri(state.main_view, "about:blank");
    g_timeout_add(20, gtk::load_start_page_when_ready, nullptr);
  }
  gtk_widget_show_all(state.main_window);
  gtk_window_present(GTK_WINDOW(state.main_window));

  // Blocks until gtk_main_quit, which is called on window destroy, request_quit or
  // report_fatal_error.
  gtk_main();
  return state.exit_status;
}

// Deferred through the main loop so it can be called from any thread; the heap copy of the status
// is freed by the destroy callback.
void request_quit(int exit_status) {
  auto* status = new int(exit_status);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        gtk::run_state().exit_status = *static_cast<int*>(data);
        // When no loop is running yet, only the status is recorded.
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      status, [](gpointer data) { delete static_cast<int*>(data); });
}

// Always written to stderr; the dialog needs a display, and KORVAL_NO_DIALOGS skips waiting for a
// click so unattended runs never block.
void show_fatal_error_now(const std::string& message) {
  std::cerr << message << std::endl;
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                             message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(app::kIdentity.product_name).c_str());
  if (std::getenv("KORVAL_NO_DIALOGS") == nullptr) gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Usable from worker threads such as the local-server starter; the dialog and the exit status 1
// happen later on the main loop.
void report_fatal_error(const std::string& message) {
  auto* text = new std::string(message);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        show_fatal_error_now(*static_cast<std::string*>(data));
        gtk::run_state().exit_status = 1;
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      text, [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace korval::platform
