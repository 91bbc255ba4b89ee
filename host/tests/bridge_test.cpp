// The host bridge, the asset scheme and the view policies in a real
// WebKitGTK view (under X): which pages get the bridge, what they can call,
// what a page's own scripts and foreign frames cannot reach, and that no
// local file replaces the page.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "core/app_config.h"
#include "platform/linux/app_shell.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/host_bridge.h"
#include "platform/linux/view_policies.h"

namespace qm::linux_host {
namespace {

// Spins the main loop until `done` or the time limit; false on time-out.
bool spin_until(const bool& done, int seconds = 20) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  return done;
}

class Bridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { display_ = std::getenv("DISPLAY") != nullptr && gtk_init_check(nullptr, nullptr); }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "needs an X display (scripts/test.sh runs ctest under xvfb-run)";
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    register_asset_scheme(context);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    install_host_bridge(content, *(window_ = new MainWindow(view_)));
    apply_view_policies(view_);
    g_object_unref(content);
    g_object_unref(context);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
  }

  // Waits for the load of `url` to finish (not some earlier one's).
  void wait_loaded(const std::string& url) {
    struct Wait {
      std::string url;
      bool finished = false;
    } wait{url};
    const gulong id = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent e, gpointer d) {
                                         auto* w = static_cast<Wait*>(d);
                                         if (e == WEBKIT_LOAD_FINISHED && w->url == webkit_web_view_get_uri(view)) {
                                           w->finished = true;
                                         }
                                       }),
                                       &wait);
    EXPECT_TRUE(spin_until(wait.finished)) << "loading " << url;
    g_signal_handler_disconnect(view_, id);
  }

  // Loads markup as if it came from `url`.
  void open_page(const std::string& url, const std::string& html = "<!DOCTYPE html><p>page</p>") {
    webkit_web_view_load_html(view_, html.c_str(), url.c_str());
    wait_loaded(url);
  }

  void open_url(const std::string& url) {
    webkit_web_view_load_uri(view_, url.c_str());
    wait_loaded(url);
  }

  // Runs an async function body in the page's own world; its result as
  // JSON, or "error: <message>" when it throws.
  std::string run(const std::string& body) {
    struct Result {
      bool done = false;
      std::string text;
    } result;
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
          auto* r = static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
          if (value == nullptr) {
            r->text = std::string("error: ") + error->message;
            g_error_free(error);
          } else {
            gchar* json = jsc_value_to_json(value, 0);
            r->text = json != nullptr ? json : "undefined";
            g_free(json);
            g_object_unref(value);
          }
          r->done = true;
        },
        &result);
    EXPECT_TRUE(spin_until(result.done));
    return result.text;
  }

  static inline bool display_ = false;
  WebKitWebView* view_ = nullptr;
  MainWindow* window_ = nullptr;
};

TEST_F(Bridge, TheEmbeddedBundleIsServedAndAnswered) {
  open_url(config::embedded_index_url());
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('app.version');"), "\"0.1.0\"");
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('app.identifier');"), "\"io.quillmere.desktop\"");
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('window.list');"), "[\"main\"]");
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('window.title');"), "\"Quillmere\"");
  EXPECT_EQ(run("return (await window.__QUILLMERE_HOST__.invoke('window.inner_size')).width;"), "1280");
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('window.is_resizable');"), "true");

  // A file the store lacks is answered with index.html, typed by its bytes.
  // (Asked from a plain page of the same origin: the client's own request
  // layer sends relative requests to the live platform.)
  open_page(std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/test.html");
  EXPECT_EQ(run("const r = await fetch('/js/langs/en.json');"
                "return [r.status, r.headers.get('content-type'), (await r.text()).slice(0, 15)];"),
            "[200,\"text/html\",\"<!DOCTYPE html>\"]");
}

TEST_F(Bridge, LivePagesGetTheOnlineCheck) {
  open_page(config::live_url());
  EXPECT_EQ(run("return typeof await window.__QUILLMERE_HOST__.invoke('check_online_status');"), "\"boolean\"");
  EXPECT_EQ(run("return await window.__QUILLMERE_HOST__.invoke('app.name');"), "\"Quillmere\"");
}

TEST_F(Bridge, CommandsOutsideTheOfferedGroupsAreRefused) {
  open_url(config::embedded_index_url());
  EXPECT_EQ(run("try { await window.__QUILLMERE_HOST__.invoke('window.hide'); return 'ran'; }"
                "catch (e) { return e.message; }"),
            "\"unknown host command: window.hide\"");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_->gtk_window())));
}

TEST_F(Bridge, OtherOriginsGetNoBridgeAndNoAnswer) {
  open_page("https://evil.example/chat");
  EXPECT_EQ(run("return typeof window.__QUILLMERE_HOST__;"), "\"undefined\"");
  // Speaking the relay's event protocol directly gets no reply either.
  EXPECT_EQ(run("return await new Promise((resolve) => {"
                "  document.addEventListener('quillmere-host-reply', () => resolve('answered'));"
                "  document.dispatchEvent(new CustomEvent('quillmere-host-request',"
                "    { detail: JSON.stringify({ id: 1, command: 'app.version', args: null }) }));"
                "  setTimeout(() => resolve('silence'), 500);"
                "});"),
            "\"silence\"");
}

TEST_F(Bridge, PageScriptsAndForeignFramesCannotReachTheHandler) {
  open_page(config::offline_bundle_url());
  EXPECT_EQ(run("return typeof window.__QUILLMERE_HOST__;"), "\"object\"");
  // The message handler lives in the bridge's own script world.
  EXPECT_EQ(run("return typeof (window.webkit && window.webkit.messageHandlers.quillmereHost);"), "\"undefined\"");
  // A frame of another origin sees neither the bridge nor the top document.
  EXPECT_EQ(run("return await new Promise((resolve) => {"
                "  window.addEventListener('message', (e) => resolve(e.data));"
                "  const frame = document.createElement('iframe');"
                "  frame.src = 'data:text/html,<script>' + encodeURIComponent("
                "    'let reach; try { parent.document.title; reach = \"parent\"; } catch { reach = \"blocked\"; }'"
                "    + 'parent.postMessage([typeof window.__QUILLMERE_HOST__, reach], \"*\");') + '</script>';"
                "  document.body.appendChild(frame);"
                "  setTimeout(() => resolve('no answer'), 5000);"
                "});"),
            "[\"undefined\",\"blocked\"]");
}

TEST_F(Bridge, ALocalFileNeverBecomesTheTopPage) {
  open_page(config::live_url());
  // As a file dropped on the view would ask it (not the page: pages may
  // not open local files anyway).
  webkit_web_view_load_uri(view_, "file:///etc/hostname");
  bool waited = false;
  g_timeout_add(1000, [](gpointer d) { return *static_cast<bool*>(d) = true, G_SOURCE_REMOVE; }, &waited);
  spin_until(waited);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), config::live_url());
}

}  // namespace
}  // namespace qm::linux_host
