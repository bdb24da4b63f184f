// Keeps the window on the interface: navigations to other origins are refused, and on a
// user gesture opened with the system when the link policy allows. window.open of a
// blank page (a receipt that writes itself and prints) gets a related view in a
// window of its own; window.open of an outside address goes to the system.
#include <string_view>

#include "platform/linux/gtk_parts.hpp"

namespace korval::platform::gtk {
namespace {

bool is_blank_uri(const char* uri) {
  const std::string_view text = uri != nullptr ? uri : "";
  return text.empty() || text == "about:blank" || text == "about:srcdoc";
}

// The interface's own pages, blank pages, and its own blob: addresses (saved files).
bool stays_in_view(const char* uri) {
  const std::string_view text = uri != nullptr ? uri : "";
  return is_app_uri(uri) || is_blank_uri(uri) || text.starts_with("blob:korval://app/");
}

void open_outside(WebKitNavigationAction* action, const char* uri) {
  if (webkit_navigation_action_is_user_gesture(action)) run_state().application->open_link(uri);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default: show, or download
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (stays_in_view(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    open_outside(action, uri);
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

void on_popup_ready(WebKitWebView* popup, gpointer) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(popup);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 480,
                              geometry.height > 0 ? geometry.height : 640);
  gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(run_state().main_window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  gtk_widget_show_all(window);
}

void on_popup_close(WebKitWebView* popup, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  if (GTK_IS_WINDOW(window)) gtk_widget_destroy(window);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!is_app_uri(uri) && !is_blank_uri(uri)) {
    open_outside(action, uri);
    return nullptr;
  }
  auto* popup = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
  handle_navigation(popup);
  handle_printing(popup);
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_popup_ready), nullptr);
  g_signal_connect(popup, "close", G_CALLBACK(on_popup_close), nullptr);
  return GTK_WIDGET(popup);
}

}  // namespace

void handle_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace korval::platform::gtk
