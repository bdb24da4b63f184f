// Printing. window.print() in a view emits "print"; normally the print dialog runs (the
// web view's default), but a test run names a PDF file and the page is printed there
// without a dialog, so the whole path can be checked under a virtual display.
#include <iostream>

#include "platform/linux/gtk_parts.hpp"

namespace korval::platform::gtk {
namespace {

void on_print_finished(WebKitPrintOperation* operation, gpointer) {
  std::cout << "Impression terminée" << std::endl;
  g_object_unref(operation);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  std::cout << "Impression échouée: " << error->message << std::endl;
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  const auto& target = run_state().options.print_to_file;
  if (!target) return FALSE;  // the default handler shows the print dialog

  GtkPrintSettings* settings = gtk_print_settings_new();
  gchar* uri = g_filename_to_uri(target->c_str(), nullptr, nullptr);
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_free(uri);
  g_object_unref(settings);

  g_object_ref(operation);  // kept until it finishes, even if its window closes first
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), nullptr);
  webkit_print_operation_print(operation);
  return TRUE;
}

}  // namespace

void handle_printing(WebKitWebView* view) { g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr); }

}  // namespace korval::platform::gtk
