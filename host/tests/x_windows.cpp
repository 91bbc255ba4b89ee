/*
 * Wraps one Xlib display connection, opened at construction and closed at destruction, so tests
 * can find and drive the program's top-level window. find_main picks the window id that state,
 * request_close, has_focus and iconify_requested then take. iconify_requested only sees messages
 * sent to the root after watch_window_manager_requests has selected substructure events there. It
 * keeps every iconify request it drains, so a request seen once keeps answering true. Methods
 * other than open and the destructor use the display unchecked, so callers check open first.
 */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace qm::testing {
namespace {
::Display* as_display(void* d) { return static_cast<::Display*>(d); }

// WM_WINDOW_ROLE: GTK's hidden client-leader window shares the title and
// class with the real one but has no role.
std::string role(::Display* display, ::Window window) {
  XTextProperty property{};
  std::string text;
  // A missing role leaves the text empty, which find_main's comparison with "main" rejects.
  if (XGetTextProperty(display, window, &property, XInternAtom(display, "WM_WINDOW_ROLE", False)) != 0 &&
      property.value != nullptr) {
    text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    XFree(property.value);
  }
  return text;
}
}  // namespace

XWindows::XWindows() : display_(XOpenDisplay(nullptr)) {}

XWindows::~XWindows() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

bool XWindows::open() const { return display_ != nullptr; }

unsigned long XWindows::find_main() {
  ::Display* display = as_display(display_);
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  // Only direct children of the root are examined; a failed query reports 0, the same as no match.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
  // The loop stops at the first window matching title, class and role.
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    XClassHint hint{};
    const bool named = XFetchName(display, children[i], &name) != 0 && name != nullptr &&
                       std::string(name) == "Quillmere";
    const bool classed = XGetClassHint(display, children[i], &hint) != 0 && hint.res_name != nullptr &&
                         std::string(hint.res_name) == "quillmere";
    if (named && classed && role(display, children[i]) == "main") found = children[i];
    // Each string is freed whether or not it matched; the zeroed hint keeps unset fields null, so
    // they are skipped.
    if (name != nullptr) XFree(name);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
  }
  if (children != nullptr) XFree(children);
  return found;
}

XWindowState XWindows::state(unsigned long window) {
  ::Display* display = as_display(display_);
  XWindowAttributes a{};
  // On failure the default state is returned: zero size, unmapped, at the origin.
  if (XGetWindowAttributes(display, window, &a) == 0) return {};
  XWindowState state;
  state.width = a.width;
  state.height = a.height;
  state.mapped = a.map_state == IsViewable;
  ::Window child;
  // Translating the window's own origin to root coordinates gives its on-screen position, whatever
  // its parent is.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &state.x, &state.y, &child);
  XSizeHints hints{};
  long supplied = 0;
  // The minimum size stays 0 unless the hints carry the PMinSize flag.
  if (XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0) {
    state.min_width = hints.min_width;
    state.min_height = hints.min_height;
  }
  return state;
}

int XWindows::screen_width() const { return DisplayWidth(as_display(display_), DefaultScreen(as_display(display_))); }

int XWindows::screen_height() const {
  return DisplayHeight(as_display(display_), DefaultScreen(as_display(display_)));
}

void XWindows::request_close(unsigned long window) {
  ::Display* display = as_display(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes data.l hold longs: the protocol atom, then a timestamp, as the WM_PROTOCOLS
  // message expects.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the message goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

void XWindows::watch_window_manager_requests() {
  ::Display* display = as_display(display_);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
}

bool XWindows::iconify_requested(unsigned long window) {
  ::Display* display = as_display(display_);
  const Atom change_state = XInternAtom(display, "WM_CHANGE_STATE", False);
  // Syncing first lets messages already sent reach the queue before it is drained.
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == ClientMessage && event.xclient.message_type == change_state &&
        event.xclient.data.l[0] == IconicState) {
      iconify_requests_.push_back(event.xclient.window);
    }
  }
  // The whole recorded list is checked, so a request drained by an earlier call still counts.
  for (const unsigned long requested : iconify_requests_) {
    if (requested == window) return true;
  }
  return false;
}

void XWindows::focus_nothing() {
  ::Display* display = as_display(display_);
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
}

bool XWindows::has_focus(unsigned long window) {
  ::Display* display = as_display(display_);
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const ::Window root_window = DefaultRootWindow(display);
  // The focus may sit on a child of the top-level window.
  while (focus != 0 && focus != PointerRoot && focus != root_window) {
    if (focus == window) return true;
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) return false;
    if (children != nullptr) XFree(children);
    focus = parent;
  }
  return false;
}

}  // namespace qm::testing
