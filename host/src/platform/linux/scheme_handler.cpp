// Serves korval://app/… requests. The host application does the work (lookup, Brotli
// decoding, policy) on a GLib worker thread, since a large bundle takes tens of
// milliseconds to decode; the response is handed to WebKit back on the main thread.
#include <libsoup/soup.h>

#include <string>

#include "app/identity.hpp"
#include "platform/linux/gtk_parts.hpp"

namespace korval::platform::gtk {
namespace {

// One request's work, shared by the worker and the main-thread callback: the worker fills
// response, and the main thread reads it; GTask owns it and deletes it through the destroy
// function set in on_scheme_request.
struct ServeJob {
  app::HostApplication* application;
  std::string path;
  app::AssetResponse response;
};

// Runs on a GLib worker thread, so it only touches the job; the boolean result is a done signal
// only, because the answer travels in the job, not in the task's return value.
void serve_on_worker(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto* job = static_cast<ServeJob*>(task_data);
  job->response = job->application->serve(job->path);
  g_task_return_boolean(task, TRUE);
}

// Runs in the main context where g_task_new was called, which is where WebKit expects the request
// to be finished; user_data is the reference to the request taken in on_scheme_request.
void finish_on_main_thread(GObject*, GAsyncResult* result, gpointer user_data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(user_data);
  auto* job = static_cast<ServeJob*>(g_task_get_task_data(G_TASK(result)));
  app::AssetResponse& answer = job->response;

  // g_bytes_new copies the body, so the response does not depend on the job, which GTask frees
  // after this callback.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Set as a header as well as through set_content_type, so scripts reading the response headers
  // see it too.
  soup_message_headers_append(headers, "Content-Type", answer.mime_type.c_str());  // visible to fetch()
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);

  // Drops only the references taken in this function, including the request reference taken before
  // the task started.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  g_object_unref(request);
}

// Called on the main thread for every request on the registered scheme; user_data is the
// HostApplication given to register_app_scheme.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Any other host on the same scheme ends at once with a not-found error, without starting a
  // worker.
  if (!is_app_uri(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* job = new ServeJob{static_cast<app::HostApplication*>(user_data), webkit_uri_scheme_request_get_path(request), {}};
  // The request is referenced so it outlives this call until finish_on_main_thread unreferences
  // it.
  GTask* task = g_task_new(nullptr, nullptr, finish_on_main_thread, g_object_ref(request));
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<ServeJob*>(data); });
  g_task_run_in_thread(task, serve_on_worker);
  // The running task holds its own reference until its callback returns, so dropping this one does
  // not end it.
  g_object_unref(task);
}

}  // namespace

// Matches the origin exactly or the origin followed by "/". An address that only begins with the
// origin's text, such as the origin followed by ".other", is refused.
bool is_app_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  const std::string origin(app::kAppOrigin);
  return text == origin || text.starts_with(origin + "/");
}

// The application pointer is registered without a destroy function, so the application must
// outlive the context.
void register_app_scheme(WebKitWebContext* context, app::HostApplication& application) {
  const std::string scheme(app::kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, &application, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace korval::platform::gtk
