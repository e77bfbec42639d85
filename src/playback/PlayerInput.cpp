#include "playback/PlayerInput.h"

namespace orv {

bool PlayerInput::Send(std::string_view command) {
  if (Closed() || waiting_.size() >= kMaxWaiting) return false;
  waiting_.emplace_back(command);
  waiting_.back() += '\n';
  Flush();
  return !Closed();
}

void PlayerInput::Flush() {
  while (!waiting_.empty() && writer_) {
    const std::string& front = waiting_.front();
    const std::optional<size_t> taken = writer_(std::string_view(front).substr(front_written_));
    if (!taken) {
      writer_ = nullptr;
      waiting_.clear();
      front_written_ = 0;
      return;
    }
    front_written_ += *taken;
    // A command half written stays first, so the next one cannot cut into it.
    if (front_written_ < front.size()) return;
    waiting_.pop_front();
    front_written_ = 0;
  }
}

}  // namespace orv
