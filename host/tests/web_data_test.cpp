// Page storage of the window's web context survives a restart: what a page
// of the embedded origin stores in local storage and IndexedDB is there for
// the next web context on the same per-user directories. Needs an X display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app_config.h"
#include "platform/linux/web_context.h"
#include "text_files.h"
#include "web_view_harness.h"

namespace qm::linux_host {
namespace {

namespace fs = std::filesystem;

// One web context with one view in a window, as the program has it.
class Session {
 public:
  Session() : context_(create_web_context()), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
  }
  ~Session() {
    gtk_widget_destroy(window_);
    g_object_unref(context_);
    testing::spin_for(1500);  // let the network process write and let go
  }
  WebKitWebView* view() const { return view_; }

 private:
  WebKitWebContext* context_;
  GtkWidget* window_;
  WebKitWebView* view_ = nullptr;
};

TEST(WebData, LocalStorageAndIndexedDbSurviveARestart) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  // Private per-user directories; GLib reads them once, so before anything
  // asks for them.
  const fs::path home = fs::temp_directory_path() / ("qm-web-data-" + std::to_string(::getpid()));
  fs::remove_all(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));

  const std::string page = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/test.html";
  const std::string open_db =
      "const db = await new Promise((resolve, reject) => {"
      "  const r = indexedDB.open('qm-test', 1);"
      "  r.onupgradeneeded = () => r.result.createObjectStore('kv');"
      "  r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });";
  {
    Session first;
    ASSERT_TRUE(testing::open_page(first.view(), page));
    EXPECT_EQ(testing::run_script(first.view(),
                                  "localStorage.setItem('qm-test', 'kept');" + open_db +
                                      "await new Promise((resolve, reject) => {"
                                      "  const t = db.transaction('kv', 'readwrite');"
                                      "  t.objectStore('kv').put('stored', 'k');"
                                      "  t.oncomplete = resolve; t.onerror = () => reject(t.error); });"
                                      "db.close(); return 'ok';"),
              "\"ok\"");
  }
  EXPECT_TRUE(fs::exists(home / "data" / "io.quillmere.desktop"));
  {
    Session second;
    ASSERT_TRUE(testing::open_page(second.view(), page));
    EXPECT_EQ(testing::run_script(second.view(),
                                  open_db +
                                      "const value = await new Promise((resolve, reject) => {"
                                      "  const r = db.transaction('kv').objectStore('kv').get('k');"
                                      "  r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });"
                                      "return [localStorage.getItem('qm-test'), value];"),
              "[\"kept\",\"stored\"]");
  }
  qm::testing::remove_scratch(home);
}

}  // namespace
}  // namespace qm::linux_host
