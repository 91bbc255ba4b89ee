// The floor for the host benchmarks: a bare GTK window with a WebKitGTK
// view showing the same embedded client page through the same asset
// scheme, and nothing else (no guard, tray, bridge, probe or auto-start).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/asset_store.h"
#include "core/url.h"

namespace {

// Answers each request on the asset scheme from the embedded store. A URI that does not parse, or
// a path with no stored candidate, ends the request with a not-found error.
void serve(WebKitURISchemeRequest* request, gpointer) {
  const auto url = qm::parse_url(webkit_uri_scheme_request_get_uri(request));
  auto asset = url ? qm::assets::get_embedded_asset(qm::assets::embedded_store(), url->path) : std::nullopt;
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes move into a heap vector that the GBytes wraps without copying. The free function
  // deletes the vector when the last reference to the body drops, which can be after serve
  // returns, since the memory stream holds its own reference.
  auto* owned = new std::vector<std::uint8_t>(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)),
                                   asset->content_type.c_str());
  // These unrefs drop only this function's references.
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const std::string scheme(qm::config::kAssetScheme);
  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme is registered on the default context before the view is made from that context, so
  // the first load already resolves it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Quillmere");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 840);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  // Closing the window ends gtk_main, and main returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), qm::config::offline_bundle_url().c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
