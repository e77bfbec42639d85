#include "ExecUnit.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace orv {
namespace {

constexpr int kNiceByPriority[] = {19, 10, 0, -5, -10};

}  // namespace

void OutputLineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines) {
  for (size_t end; (end = bytes.find('\n')) != std::string_view::npos;) {
    line_.Append(bytes.substr(0, end));
    lines.push_back(line_.Take());
    bytes.remove_prefix(end + 1);
  }
  line_.Append(bytes);
}

int PriorityNice(int position) {
  return position >= 0 && position <= 4 ? kNiceByPriority[position] : 0;
}

PlayerProcess::StartResult PlayerProcess::Start(const SubprocessSpec& command,
                                                PlayerOutputSink& sink) {
  StartResult result;
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    result.error = errno;
    result.stage = StartStage::kOutputPipe;
    return result;
  }
  std::unique_ptr<Subprocess> child = Subprocess::Start(command, &result.error, &result.stage);
  if (!child) {
    ::close(wake[0]);
    ::close(wake[1]);
    return result;
  }
  result.player.reset(new PlayerProcess(std::move(child), sink, wake[0], wake[1]));
  return result;
}

PlayerProcess::PlayerProcess(std::unique_ptr<Subprocess> child, PlayerOutputSink& sink,
                             int wake_read, int wake_write)
    : child_(std::move(child)),
      sink_(sink),
      wake_read_(wake_read),
      wake_write_(wake_write),
      reader_([this] { TExecThread(); }) {}

PlayerProcess::~PlayerProcess() {
  Stop();
  {
    std::unique_lock lock(mutex_);
    finished_changed_.wait_until(lock, kill_at_, [this] { return finished_; });
    closing_ = true;
  }
  // The player has had its grace; nothing of its group may outlive it.
  child_->SignalGroup(SIGKILL);
  WakeReader();
  // A sink may drop the player from inside its own end notification.
  if (reader_.get_id() == std::this_thread::get_id()) {
    reader_.detach();
  } else if (reader_.joinable()) {
    reader_.join();
  }
  ::close(wake_read_);
  ::close(wake_write_);
}

void PlayerProcess::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (finished_ || stop_requested_) return;
    stop_requested_ = true;
    kill_at_ = std::chrono::steady_clock::now() + kStopGrace;
  }
  child_->SignalGroup(SIGTERM);
  WakeReader();
}

void PlayerProcess::WakeReader() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_write_, &byte, 1);
}

void PlayerProcess::TExecThread() {
  using Clock = std::chrono::steady_clock;
  OutputLineSplitter splitter;
  std::vector<std::string> lines;
  char buffer[65536];
  bool output_open = true;
  bool exit_signalled = true;  // look once at the start, then when the system says so
  std::optional<int> code;
  Clock::time_point stop_reading_at;
  bool killed = false;
  for (;;) {
    if (!code && (exit_signalled || child_->exit_fd() < 0)) {
      code = child_->Ended();
      if (code) stop_reading_at = Clock::now() + kReadAfterEnd;
    }
    exit_signalled = false;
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
      child_->SignalGroup(SIGKILL);
      killed = true;
      continue;
    }
    int timeout_ms = -1;
    if (due) {
      timeout_ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    }
    if (!code && child_->exit_fd() < 0) timeout_ms = timeout_ms < 0 ? 50 : std::min(timeout_ms, 50);

    pollfd watched[3] = {{wake_read_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (output_open) watched[1] = {child_->output(), POLLIN, 0};
    if (!code) watched[2] = {child_->exit_fd(), POLLIN, 0};
    if (::poll(watched, 3, timeout_ms) < 0) continue;
    if (watched[0].revents != 0) {
      char drained[64];
      while (::read(wake_read_, drained, sizeof drained) > 0) {
      }
    }
    exit_signalled = watched[2].revents != 0;
    if (watched[1].revents != 0) {
      const ssize_t got = ::read(child_->output(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        output_open = false;
        continue;
      }
      splitter.Feed(std::string_view(buffer, static_cast<size_t>(got)), lines);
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
