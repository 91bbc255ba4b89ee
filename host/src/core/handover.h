#pragma once
// Leaving the offline bundle without leaving anything behind. The bundle's
// page keeps its outbox and the text being written in the storage of its own
// origin, which the live page cannot read. So before the window moves to the
// live platform, the host asks the bundle page to get ready: it sends what
// it can and hands the rest (as JSON text) to the host, which keeps it until
// the live page takes it. The move waits for that answer, but never for
// long, and not at all when the page never said it would answer.
//
// Everything here runs on the UI thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::handover {

// How long the move waits for the bundle page's answer.
inline constexpr std::chrono::milliseconds kAnswerLimit{12000};
// The most hand-over text the host keeps at once (all parts together).
inline constexpr std::size_t kPayloadLimit = 4 * 1024 * 1024;

// The page in the window, as the hand-over sees it.
class Page {
 public:
  virtual ~Page() = default;
  // The window shows a page of the embedded-asset origin.
  virtual bool shows_bundle() = 0;
  // That page said, since it was loaded, that it answers leave requests.
  virtual bool listening() = 0;
  // Asks the page to get ready to be left; it answers with `give`.
  virtual void ask_to_prepare() = 0;
};

// Runs `task` once after `delay` on the UI thread.
using Timer = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

class Handover {
 public:
  Handover(Page& page, Timer timer, std::chrono::milliseconds limit = kAnswerLimit,
           std::size_t payload_limit = kPayloadLimit);

  // Leaves the bundle by running `go` (which navigates): at once when the
  // window does not show a listening bundle page, otherwise after the page
  // answered or the answer limit passed. Moves asked for while one waits
  // all run when it ends, in the order asked.
  void leave(std::function<void()> go);

  // The page's hand-over (JSON text). Kept until taken; several are kept in
  // the order given. An empty one ("{}", "null"), or one equal to the last
  // kept since the page was last asked, answers but keeps nothing. False, and nothing kept, when it would pass the size
  // limit. A waiting move goes on either way: the page has answered.
  bool give(std::string payload);

  // Everything given and not yet taken, as a JSON array in the order given,
  // or nullopt when there is nothing. Taking empties the store.
  std::optional<std::string> take();

  bool waiting() const { return waiting_; }

 private:
  void finish();

  Page& page_;
  Timer timer_;
  std::chrono::milliseconds limit_;
  std::size_t payload_limit_;
  bool waiting_ = false;
  unsigned round_ = 0;  // tells a late timer of an earlier wait from the current one
  std::vector<std::function<void()>> moves_;
  std::vector<std::string> payloads_;
  std::string last_given_;
  std::size_t stored_ = 0;
};

}  // namespace qm::handover
