// Leaving the offline bundle in the real window: the program's own window
// (web view, host bridge, hand-over, start-up choice and live watcher) in
// this process, the built client from the embedded asset store, and the
// platform simulator behind a gate on the live origin's port. Needs an X
// display, node and the client built for this live origin.
//
// Offline start with two replies queued and a third being typed; then the
// platform answers: both replies reach it once and in order before the
// window moves, and the typed text is in the live client's composer of the
// same conversation.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <functional>
#include <string>

#include "core/app_config.h"
#include "core/connectivity_probe.h"
#include "core/start_mode.h"
#include "core/threads.h"
#include "platform/linux/app_shell.h"
#include "platform/linux/assemble.h"
#include "process.h"
#include "text_files.h"
#include "web_view_harness.h"

namespace qm::linux_host {
namespace {

namespace fs = std::filesystem;
using testing::run_script;

// Spins the main loop until the page script `condition` (an async function
// body) returns true; false when it never does within `seconds`.
bool page_until(WebKitWebView* view, const std::string& condition, int seconds) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < end) {
    if (run_script(view, "try { return Boolean(await (async () => {" + condition + "})()); } catch { return false; }") ==
        "true") {
      return true;
    }
    testing::spin_for(250);
  }
  return false;
}

bool loop_until(const std::function<bool()>& condition, int seconds) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (g_get_monotonic_time() < end) {
    if (condition()) return true;
    testing::spin_for(200);
  }
  return condition();
}

std::string js_string(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string uri(WebKitWebView* view) {
  const char* u = webkit_web_view_get_uri(view);
  return u != nullptr ? u : "";
}

// A page script prelude: `withDb(fn)` runs `fn` on the page's database and
// always closes it again; it never creates or upgrades the database (an open
// connection left behind would block the client's own upgrade for good).
const std::string kWithDb =
    "const withDb = (fn) => new Promise((resolve, reject) => {"
    "  const r = indexedDB.open('QuillmereClientDB');"
    "  r.onupgradeneeded = () => r.transaction.abort();"
    "  r.onerror = () => reject(r.error);"
    "  r.onsuccess = async () => { const db = r.result; try { resolve(await fn(db)); } catch (e) { reject(e); } finally { db.close(); } };"
    "});"
    "const request = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });";

// What the page shows, for failure messages.
std::string page_state(WebKitWebView* view) {
  return uri(view) + (webkit_web_view_is_loading(view) ? " (loading) " : " ") +
         run_script(view, kWithDb +
                              "const late = (ms) => new Promise((resolve) => setTimeout(() => resolve('no answer'), ms));"
                              "const chats = await Promise.race([late(3000), withDb((db) =>"
                              "  request(db.transaction('chats').objectStore('chats').getAll()))"
                              "  .then((rows) => rows.map((c) => c.orgId + ':' + c.id).slice(0, 3), (e) => String(e))]);"
                              "return [location.href, document.body.innerText.slice(0, 300), chats,"
                              " localStorage.getItem('quillmere_active_uos'), Object.keys(localStorage),"
                              " [...document.querySelectorAll('[data-testid^=\"conversation-row-\"]')].length];");
}

// Types into the composer's box as a user would: the text, then (when
// `send`) Enter.
std::string type_into_composer(WebKitWebView* view, const std::string& text, bool send) {
  return run_script(view,
                    "const box = document.getElementById('TypeMsg');"
                    "if (!box) return 'no composer';"
                    "box.focus();"
                    "box.value = " + js_string(text) + ";"
                    "box.dispatchEvent(new InputEvent('input', { bubbles: true, data: box.value }));"
                    "await new Promise((r) => setTimeout(r, 50));" +
                        std::string(send ? "box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', "
                                           "keyCode: 13, bubbles: true, cancelable: true }));"
                                         : "") +
                        "return 'typed';");
}

// A page script: whether exactly `count` replies wait in the page's outbox.
std::string outbox_holds(int count) {
  return kWithDb + "const n = await withDb((db) => request(db.transaction('outbox').objectStore('outbox').count()));"
                   "return n === " + std::to_string(count) + ";";
}

TEST(BundleHandover, QueuedRepliesArriveOnceInOrderAndTheTypedTextFollowsTheWindowToLive) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  if (!fs::exists(QM_SIMULATOR) || std::system("command -v node > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs node and " << QM_SIMULATOR;
  }
  ASSERT_TRUE(fs::exists(QM_CLIENT_DIST "/index.html")) << "the client is not built";
  ASSERT_FALSE(testing::port_open(QM_LIVE_PORT)) << "something already listens on the live origin's port";

  // Private page storage; GLib reads these directories once.
  const fs::path home = fs::temp_directory_path() / ("qm-handover-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  take_ui_thread();

  const std::uint16_t sim_port = testing::free_port();
  testing::Child gate({"/usr/bin/env", "node", QM_PLATFORM_GATE, QM_SIMULATOR, std::to_string(sim_port),
                       std::to_string(QM_LIVE_PORT)},
                      testing::environment_with({}), (home / "platform.log").string());
  ASSERT_TRUE(loop_until([&] { return testing::http_get(sim_port, "/__sim/health").has_value(); }, 30))
      << testing::read_text(home / "platform.log");
  const auto set_gate = [&](bool up) {
    ::kill(gate.pid(), up ? SIGUSR1 : SIGUSR2);
    return loop_until([&] { return testing::port_open(QM_LIVE_PORT) == up; }, 10);
  };

  const auto flags = std::make_shared<ModeFlags>();
  DesktopApp* app = assemble_app(flags);
  WebKitWebView* view = app->main_window()->view();
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     ADD_FAILURE() << "the web process ended (" << static_cast<int>(reason) << ")";
                   }),
                   nullptr);
  const std::string live_origin(config::kLiveOrigin);

  // Earlier, with the platform up: a session in both origins (the live
  // client's also as its cookie), and the bundle has shown the chat once,
  // so its storage holds the session record and the conversation list.
  ASSERT_TRUE(set_gate(true));
  webkit_web_view_load_uri(view, (live_origin + "/__sim/health").c_str());
  ASSERT_TRUE(testing::wait_loaded(view, live_origin + "/__sim/health"));
  const std::string session = run_script(
      view,
      "const login = await (await fetch('/__sim/login', { method: 'POST', headers: { 'Content-Type': 'application/json' },"
      "  body: JSON.stringify({ email: 'admin@demo.quillmere.test' }) })).json();"
      "const list = await (await fetch('/proc2/chat?a=listchat&lf=50&l=100&p=1&ds=1',"
      "  { headers: { 'X-Session-Token': login.token } })).json();"
      "const sms = list.result.find((r) => r.c === 'tw');"
      "localStorage.setItem('s_token', login.token);"
      "document.cookie = 's2=' + login.token + '; path=/';"
      "return login.token + ' ' + sms.id;");
  const auto space = session.find(' ');
  ASSERT_NE(space, std::string::npos) << session;
  const std::string token = session.substr(1, space - 1);
  const std::string chat = session.substr(space + 1, session.size() - space - 2);

  webkit_web_view_load_uri(view, config::embedded_index_url().c_str());
  ASSERT_TRUE(testing::wait_loaded(view, config::embedded_index_url()));
  run_script(view, "localStorage.setItem('s_token', " + js_string(token) + "); return true;");
  // (by way of an empty page: the same page with another fragment would not load anew)
  webkit_web_view_load_uri(view, "about:blank");
  ASSERT_TRUE(testing::wait_loaded(view, "about:blank"));
  webkit_web_view_load_uri(view, config::offline_bundle_url().c_str());
  ASSERT_TRUE(testing::wait_loaded(view, config::offline_bundle_url()));
  ASSERT_TRUE(page_until(view, "return document.querySelector('[data-testid=\"conversation-row-" + chat + "\"]');", 90))
      << "the bundle never showed the conversation list online: " << page_state(view);
  // The list is kept on the device after each page (written in the background).
  ASSERT_TRUE(page_until(view,
                         kWithDb + "return Boolean(await withDb((db) => request(db.transaction('chats').objectStore('chats').get(" +
                             js_string(chat) + "))));",
                         60))
      << "the conversation list was not kept on the device: " << page_state(view);

  // The platform goes away; the program starts: the probe fails, the window
  // shows the bundle, and the live watcher runs.
  ASSERT_TRUE(set_gate(false));
  // A fresh start: the page is gone, so the start-up choice loads the bundle anew.
  webkit_web_view_load_uri(view, "about:blank");
  ASSERT_TRUE(testing::wait_loaded(view, "about:blank"));
  ASSERT_FALSE(choose_start_mode(*app, flags, is_online, [](std::function<void()> body) {
                 return start_detached_thread("qm-watcher", std::move(body));
               }).has_value());
  EXPECT_FALSE(flags->live_loaded.load());
  ASSERT_TRUE(testing::wait_loaded(view, config::offline_bundle_url()));
  ASSERT_TRUE(page_until(view, "return document.querySelector('[data-testid=\"page-chat\"]');", 90))
      << "the bundle did not show the chat offline: " << page_state(view);
  ASSERT_EQ(run_script(view, "location.hash = '#/chat?id=" + chat + "'; return true;"), "true") << page_state(view);
  ASSERT_TRUE(page_until(view,
                         "return document.querySelector('[data-testid=\"conversation-row-" + chat +
                             "\"].conv-row--selected') && document.getElementById('TypeMsg');",
                         90))
      << "the conversation did not open offline: " << page_state(view);

  // Two replies written while the platform is away wait in the outbox; a
  // third is being typed.
  const std::string first = "Offline reply one " + std::to_string(::getpid());
  const std::string second = "Offline reply two " + std::to_string(::getpid());
  const std::string typed = "Still typing this " + std::to_string(::getpid());
  ASSERT_EQ(type_into_composer(view, first, true), "\"typed\"");
  ASSERT_TRUE(page_until(view, outbox_holds(1), 30)) << "the first reply was not queued";
  ASSERT_TRUE(page_until(view, "return document.getElementById('TypeMsg').value === '';", 30));
  ASSERT_EQ(type_into_composer(view, second, true), "\"typed\"");
  ASSERT_TRUE(page_until(view, outbox_holds(2), 30)) << "the second reply was not queued";
  ASSERT_TRUE(page_until(view, "return document.getElementById('TypeMsg').value === '';", 30));
  ASSERT_EQ(type_into_composer(view, typed, false), "\"typed\"");
  const auto stored = [&] { return testing::http_get(sim_port, "/__sim/replies?conversation=" + chat).value_or(""); };
  EXPECT_EQ(stored().find(first), std::string::npos) << "sent while the platform was away?";

  // The platform answers again: the watcher moves the window to the live
  // client, the bundle having sent its outbox and handed over the text.
  ASSERT_TRUE(set_gate(true));
  ASSERT_TRUE(loop_until([&] { return flags->live_loaded.load(); }, 60)) << "the window never moved to live";
  ASSERT_TRUE(loop_until([&] { return uri(view).rfind(live_origin + "/", 0) == 0; }, 10)) << uri(view);

  const std::string replies = stored();
  const std::string first_body = "\"b\":\"" + first + "\"";
  const std::string second_body = "\"b\":\"" + second + "\"";
  EXPECT_EQ(occurrences(replies, first_body), 1u) << replies;
  EXPECT_EQ(occurrences(replies, second_body), 1u) << replies;
  EXPECT_LT(replies.find(first_body), replies.find(second_body)) << "out of order: " << replies;
  EXPECT_EQ(replies.find(typed), std::string::npos) << "the text being typed was sent";

  EXPECT_TRUE(page_until(view,
                         "return document.querySelector('[data-testid=\"conversation-row-" + chat +
                             "\"].conv-row--selected') && document.getElementById('TypeMsg')?.value === " +
                             js_string(typed) + ";",
                         90))
      << "the typed text is not in the live composer: "
      << run_script(view, "return [location.href, document.getElementById('TypeMsg')?.value ?? null];");
  EXPECT_EQ(stored(), replies) << "sent again from the live client";

  qm::testing::remove_scratch(home);
}

}  // namespace
}  // namespace qm::linux_host
