/*
 * Bounds the tail by dropping before adding, while end_ goes on counting.
 */
#include "playback/OutputTail.h"

namespace orv {

void OutputTail::Clear() {
  head_.reset();
  lines_.clear();
  end_ = 0;
}

void OutputTail::Add(std::string line) {
  if (!head_) {
    head_ = std::move(line);
    return;
  }
  // kept_ is at least 1, so a full deque has a line to drop.
  if (lines_.size() == kept_) lines_.pop_front();
  lines_.push_back(std::move(line));
  ++end_;
}

}  // namespace orv
