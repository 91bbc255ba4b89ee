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
#include "web_view_harness.h"

namespace qm::linux_host {
namespace {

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
    app_.set_main_window(window_);
    apply_view_policies(view_, app_);
    g_object_unref(content);
    g_object_unref(context);
  }

  void TearDown() override {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
  }

  void open_page(const std::string& url, const std::string& html = "<!DOCTYPE html><p>page</p>") {
    EXPECT_TRUE(testing::open_page(view_, url, html)) << "loading " << url;
  }

  void open_url(const std::string& url) {
    webkit_web_view_load_uri(view_, url.c_str());
    EXPECT_TRUE(testing::wait_loaded(view_, url)) << "loading " << url;
  }

  std::string run(const std::string& body) { return testing::run_script(view_, body); }

  static inline bool display_ = false;
  WebKitWebView* view_ = nullptr;
  MainWindow* window_ = nullptr;
  DesktopApp app_;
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
  testing::spin_for(1000);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), config::live_url());
}

}  // namespace
}  // namespace qm::linux_host
