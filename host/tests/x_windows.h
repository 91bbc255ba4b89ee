#pragma once
// A small X11 client for tests: finds the program's window, reads its state
// and sends it what a window manager's close button sends. Kept apart from
// the tests because Xlib's macros clash with GoogleTest's names.
#include <memory>
#include <vector>

namespace qm::testing {

struct XWindowState {
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;  // from the size hints; 0 when none
  bool mapped = false;
};

class XWindows {
 public:
  XWindows();
  ~XWindows();
  bool open() const;
  // The top-level window titled "Quillmere" of class "quillmere" with the
  // role "main"; 0 if none.
  unsigned long find_main();
  XWindowState state(unsigned long window);
  void request_close(unsigned long window);
  // From here on, records the requests clients send the window manager
  // (through the root window), so that `iconify_requested` can see them.
  void watch_window_manager_requests();
  // True once `window` has asked the window manager to iconify it.
  bool iconify_requested(unsigned long window);
  // Moves the keyboard focus away from every window.
  void focus_nothing();
  // True when the keyboard focus is on `window` or inside it.
  bool has_focus(unsigned long window);
  int screen_width() const;
  int screen_height() const;

 private:
  void* display_;
  std::vector<unsigned long> iconify_requests_;
};

}  // namespace qm::testing
