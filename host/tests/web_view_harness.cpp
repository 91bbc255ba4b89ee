#include "web_view_harness.h"

namespace qm::testing {

bool spin_until(const bool& done, int seconds) {
  const gint64 end = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done;
}

void spin_for(int milliseconds) {
  bool elapsed = false;
  g_timeout_add(static_cast<guint>(milliseconds), [](gpointer d) {
    *static_cast<bool*>(d) = true;
    return G_SOURCE_REMOVE;
  }, &elapsed);
  spin_until(elapsed, milliseconds / 1000 + 10);
}

namespace {

// A page may change its own fragment while it loads (the client's router
// does), so the finished load is matched on the address without it.
std::string without_fragment(const char* uri) {
  const std::string s = uri != nullptr ? uri : "";
  return s.substr(0, s.find('#'));
}

}  // namespace

bool wait_loaded(WebKitWebView* view, const std::string& url) {
  struct Wait {
    std::string url;
    bool finished = false;
  } wait{without_fragment(url.c_str()), false};
  const gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer d) {
                                       auto* w = static_cast<Wait*>(d);
                                       if (e == WEBKIT_LOAD_FINISHED && w->url == without_fragment(webkit_web_view_get_uri(v))) {
                                         w->finished = true;
                                       }
                                     }),
                                     &wait);
  const bool finished = spin_until(wait.finished);
  g_signal_handler_disconnect(view, id);
  return finished;
}

bool open_page(WebKitWebView* view, const std::string& url, const std::string& html) {
  webkit_web_view_load_html(view, html.c_str(), url.c_str());
  return wait_loaded(view, url);
}

std::string run_script(WebKitWebView* view, const std::string& body) {
  // The answer may come after the wait has given up (a page that never
  // settles its promise answers when it is torn down), so the result lives on
  // the heap and whoever comes last frees it.
  struct Result {
    bool done = false;
    bool abandoned = false;
    std::string text;
  };
  auto* result = new Result;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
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
        if (r->abandoned) delete r;
      },
      result);
  if (!spin_until(result->done)) {
    result->abandoned = true;
    return "error: timed out";
  }
  std::string text = std::move(result->text);
  delete result;
  return text;
}

}  // namespace qm::testing
