// The commands on their way to a running player's standard input. Writing never waits: what
// the pipe does not take now waits here for the next flush, a few commands at most; beyond
// that new commands are dropped, so a player that does not read its input holds up neither
// the window nor our memory.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class PlayerInput {
 public:
  static constexpr size_t kMaxWaiting = 32;  // commands

  // Hands bytes over without waiting: how many were taken, nullopt when the input is closed.
  using Writer = std::function<std::optional<size_t>(std::string_view)>;

  PlayerInput() = default;  // closed
  explicit PlayerInput(Writer writer) : writer_(std::move(writer)) {}

  // Queues one command (its line feed is added) and writes what the pipe takes; false when
  // it was dropped: the queue was full or the input is closed.
  bool Send(std::string_view command);
  // Writes what waits, as far as the pipe takes it.
  void Flush();
  // Nothing waits: the player has read all it was sent, as far as the pipe tells.
  bool Idle() const { return waiting_.empty(); }
  bool Closed() const { return !writer_; }

 private:
  Writer writer_;
  std::deque<std::string> waiting_;
  size_t front_written_ = 0;  // the bytes of the first command already written
};

}  // namespace orv
