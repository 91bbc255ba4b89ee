/*
 * Serves the executable's embedded asset store to WebKit through a custom URI scheme.
 * register_asset_scheme installs serve as the handler and marks the scheme secure and
 * CORS-enabled. serve answers each request on its own. A wrong host, an explicit port or a path
 * the store lacks gets an empty 404 response; otherwise a 200 response carries the asset's bytes
 * and content type.
 */
#include "platform/linux/asset_scheme.h"

#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/asset_store.h"
#include "core/url.h"

namespace qm::linux_host {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GInputStream* empty = g_memory_input_stream_new();
  // A zero-length empty stream gives the 404 a bodiless response.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // Only the configured host is the embedded-asset origin.
  const auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
  // A URL naming the right host with any explicit port is refused, in line with the embedded
  // origin grants_permission admits.
  if (!url || url->host != config::kAssetHost || url->port) {
    finish_not_found(request);
    return;
  }
  auto asset = assets::get_embedded_asset(assets::embedded_store(), url->path);
  if (!asset) {
    finish_not_found(request);
    return;
  }
  // The asset bytes move to the heap, and the GBytes free function deletes that vector, so the
  // data stays valid while WebKit reads the stream after serve has dropped its own references.
  auto* owned = new std::vector<std::uint8_t>(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  // The content type above only reaches the loader; pages see headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
  // The header length and the response length both come from the same GBytes size, so they always
  // agree.
  soup_message_headers_set_content_length(headers, static_cast<goffset>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
  const std::string scheme(config::kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qm::linux_host
