/*
 * Builds the web context for the window `main`. It creates a website data manager rooted in the
 * per-user data and cache directories named after the app identifier, and keeps cookies in an
 * SQLite file inside that data directory. It then registers the asset scheme on the new context
 * and seeds its notification permissions before returning it.
 */
#include "platform/linux/web_context.h"

#include <string>

#include "core/app_config.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/view_policies.h"

namespace qm::linux_host {
namespace {

std::string user_dir(const char* base) {
  gchar* path = g_build_filename(base, std::string(config::kIdentifier).c_str(), nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

}  // namespace

WebKitWebContext* create_web_context() {
  const std::string data = user_dir(g_get_user_data_dir());
  const std::string cache = user_dir(g_get_user_cache_dir());
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  const std::string cookies = data + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data_manager),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  // The context keeps its own reference to the manager, so dropping ours leaves the manager alive
  // as long as the context.
  g_object_unref(data_manager);
  register_asset_scheme(context);
  // Done here, before the caller can load any page, as seeding must precede the first load.
  seed_notification_permissions(context);
  return context;
}

}  // namespace qm::linux_host
