#include "ExecUnit.h"

#include <chrono>
#include <optional>

namespace orv {
void OutputLineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines) {
  for (size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    line_.Append(bytes.substr(0, end));
    lines.push_back(line_.Take());
    bytes.remove_prefix(end + 1);
  }
  line_.Append(bytes);
}

PlayerProcess::StartResult PlayerProcess::Start(const SubprocessSpec& command,
                                                PlayerOutputSink& sink) {
  StartResult result;
  std::unique_ptr<Subprocess> child = Subprocess::Start(command, &result.error, &result.stage);
  if (child) result.player.reset(new PlayerProcess(std::move(child), sink));
  return result;
}

PlayerProcess::PlayerProcess(std::unique_ptr<Subprocess> child, PlayerOutputSink& sink)
    : child_(std::move(child)), sink_(sink), reader_([this] { TExecThread(); }) {}

PlayerProcess::~PlayerProcess() {
  Stop();
  {
    std::unique_lock lock(mutex_);
    finished_changed_.wait_until(lock, kill_at_, [this] { return finished_; });
    closing_ = true;
  }
  // The player has had its grace; nothing it started may outlive it.
  child_->Kill();
  child_->Wake();
  // A sink may drop the player from inside its own end notification.
  if (reader_.get_id() == std::this_thread::get_id()) {
    reader_.detach();
  } else if (reader_.joinable()) {
    reader_.join();
  }
}

void PlayerProcess::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (finished_ || stop_requested_) return;
    stop_requested_ = true;
    kill_at_ = std::chrono::steady_clock::now() + kStopGrace;
  }
  child_->Terminate();
  child_->Wake();
}

void PlayerProcess::TExecThread() {
  using Clock = std::chrono::steady_clock;
  OutputLineSplitter splitter;
  std::vector<std::string> lines;
  std::string output;
  bool output_open = true;
  std::optional<int> code;
  Clock::time_point stop_reading_at;
  bool killed = false;
  for (;;) {
    if (!code) {
      code = child_->Ended();
      if (code) stop_reading_at = Clock::now() + kReadAfterEnd;
    }
    if (code && !output_open) break;
    // The wait ends at the next moment something is due: the end of reading after the
    // player's end, or the kill after a stop's grace.
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> due;
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
      if (!code && stop_requested_ && !killed) due = kill_at_;
    }
    if (code) due = stop_reading_at;
    if (due && *due <= now) {
      if (code) break;
      child_->Kill();
      killed = true;
      continue;
    }
    int timeout_ms = -1;
    if (due) {
      timeout_ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    }
    output_open = child_->Await(timeout_ms, !code, output);
    if (!output.empty()) {
      splitter.Feed(output, lines);
      output.clear();
      if (!lines.empty()) {
        sink_.OnPlayerLines(std::move(lines));
        lines.clear();
      }
    }
  }
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    stopped = stop_requested_;
  }
  finished_changed_.notify_all();
  sink_.OnPlayerExited(stopped ? kStoppedExitCode : code.value_or(kStoppedExitCode));
}

}  // namespace orv
