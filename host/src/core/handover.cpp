#include "core/handover.h"

#include <utility>

namespace qm::handover {

Handover::Handover(Page& page, Timer timer, std::chrono::milliseconds limit, std::size_t payload_limit)
    : page_(page), timer_(std::move(timer)), limit_(limit), payload_limit_(payload_limit) {}

void Handover::leave(std::function<void()> go) {
  if (waiting_) {
    moves_.push_back(std::move(go));
    return;
  }
  if (!page_.shows_bundle() || !page_.listening()) {
    go();
    return;
  }
  waiting_ = true;
  last_given_.clear();
  moves_.push_back(std::move(go));
  const unsigned round = ++round_;
  timer_(limit_, [this, round] {
    if (waiting_ && round == round_) finish();
  });
  page_.ask_to_prepare();
}

bool Handover::give(std::string payload) {
  // A page's answer with nothing in it, or the same hand-over once more (the
  // pill's move and the host's request can both reach the page as it
  // leaves), is an answer but keeps nothing: the live page must not put the
  // same text back twice.
  if (payload == "{}" || payload == "null" || payload == last_given_) {
    if (waiting_) finish();
    return true;
  }
  const bool fits = !payload.empty() && stored_ + payload.size() <= payload_limit_;
  if (fits) {
    last_given_ = payload;
    stored_ += payload.size();
    payloads_.push_back(std::move(payload));
  }
  if (waiting_) finish();
  return fits;
}

std::optional<std::string> Handover::take() {
  if (payloads_.empty()) return std::nullopt;
  std::string all = "[";
  for (std::size_t i = 0; i < payloads_.size(); ++i) {
    if (i > 0) all += ",";
    all += payloads_[i];
  }
  all += "]";
  payloads_.clear();
  stored_ = 0;
  return all;
}

void Handover::finish() {
  waiting_ = false;
  // A move may ask for another (which then runs at once): work on a copy.
  auto moves = std::move(moves_);
  moves_.clear();
  for (auto& go : moves) go();
}

}  // namespace qm::handover
