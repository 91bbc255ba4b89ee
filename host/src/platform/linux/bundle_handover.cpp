/*
 * Connects the core hand-over store to the main window's WebKit view. A ViewPage tells the store
 * whether the view shows the bundle's origin and whether the current page has asked to listen, and
 * it sends the leave event into that page; `after` gives the store GLib timers.
 * install_bundle_handover creates both objects, routes the app's bundle leaver to the store's
 * leave, and adds the four bridge commands. The listening flag is set only by handover_listen and
 * cleared on every committed load, so each new document must ask again.
 */
#include "platform/linux/bundle_handover.h"

#include <jsc/jsc.h>

#include <functional>
#include <string>

#include "core/app_config.h"
#include "core/handover.h"
#include "platform/linux/host_bridge.h"

namespace qm::linux_host {
namespace {

class ViewPage final : public handover::Page {
 public:
  explicit ViewPage(WebKitWebView* view) : view_(view) {
    // A new page has not said yet that it listens.
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       // Cleared at commit, when the old document is replaced, so a listen from
                       // the previous page never carries over to the new one.
                       if (event == WEBKIT_LOAD_COMMITTED) static_cast<ViewPage*>(self)->listening_ = false;
                     }),
                     this);
  }

  bool shows_bundle() override {
    const char* uri = webkit_web_view_get_uri(view_);
    const std::string origin = std::string(config::kAssetScheme) + "://" + std::string(config::kAssetHost) + "/";
    // rfind with position 0 can only match at the start, so this is a prefix test: a URI on the
    // asset scheme and host with any path passes, while any other URI, or a null URI before the
    // first load, does not.
    return uri != nullptr && std::string(uri).rfind(origin, 0) == 0;
  }
  bool listening() override { return listening_; }
  void ask_to_prepare() override {
    webkit_web_view_evaluate_javascript(view_, "document.dispatchEvent(new CustomEvent('quillmere-host-leave'))", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void listen() { listening_ = true; }

 private:
  WebKitWebView* view_;
  bool listening_ = false;
};

void after(std::chrono::milliseconds delay, std::function<void()> task) {
  // The task's heap copy belongs to the GLib source. Returning G_SOURCE_REMOVE makes it run once,
  // and the destroy notify deletes the copy afterwards. The delay is narrowed to whole
  // milliseconds as a guint.
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
                     [](gpointer data) {
                       (*static_cast<std::function<void()>*>(data))();
                       return G_SOURCE_REMOVE;
                     },
                     new std::function<void()>(std::move(task)),
                     [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void answer_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
  // The string must be valid JSON; the callers pass literals or the store's output.
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace

void install_bundle_handover(DesktopApp& app, MainWindow& window, const SharedModeFlags& flags) {
  // Both live as long as the process, like the window.
  auto* page = new ViewPage(window.view());
  auto* store = new handover::Handover(*page, after);
  app.set_bundle_leaver([store](std::function<void()> go) { store->leave(std::move(go)); });
  add_own_commands([page, store, flags, &window](const std::string& command, const std::string& args_json,
                                 WebKitScriptMessageReply* reply, JSCContext* context) {
    if (command == "handover_listen") {
      page->listen();
      answer_json(reply, context, "true");
    } else if (command == "handover_give") {
      // An empty argument string becomes JSON null, so give always receives a parseable value.
      answer_json(reply, context, store->give(args_json.empty() ? "null" : args_json) ? "true" : "false");
    } else if (command == "handover_leave") {
      // Kept by the same rule as handover_give, but the window then moves to the live page.
      const bool kept = store->give(args_json.empty() ? "null" : args_json);
      // Answered first: the page that asked is replaced by the move.
      answer_json(reply, context, kept ? "true" : "false");
      if (!flags->live_loaded.load()) show_live(window, *flags);  // a move the host began has already gone
    } else if (command == "handover_take") {
      // take yields the kept hand-overs only once, so a later call answers null.
      answer_json(reply, context, store->take().value_or("null"));
    } else {
      // Unrecognised commands return false and send no reply from here.
      return false;
    }
    return true;
  });
}

}  // namespace qm::linux_host
