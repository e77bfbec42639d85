#include "ExecUnit.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace orv {
namespace {

constexpr auto kStopGrace = std::chrono::milliseconds(1500);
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
  std::unique_ptr<Subprocess> child = Subprocess::Start(command, &result.error, &result.stage);
  if (child) result.player.reset(new PlayerProcess(std::move(child), sink));
  return result;
}

PlayerProcess::PlayerProcess(std::unique_ptr<Subprocess> child, PlayerOutputSink& sink)
    : child_(std::move(child)), sink_(sink), reader_([this] { TExecThread(); }) {}

PlayerProcess::~PlayerProcess() {
  Stop();
  // A sink may drop the player from inside its own end notification.
  if (reader_.get_id() == std::this_thread::get_id()) {
    reader_.detach();
  } else if (reader_.joinable()) {
    reader_.join();
  }
  if (stopper_.joinable()) stopper_.join();
}

void PlayerProcess::Stop() {
  std::lock_guard lock(mutex_);
  if (ended_ || stop_requested_) return;
  stop_requested_ = true;
  child_->Signal(SIGTERM);
  stopper_ = std::thread([this] {
    std::unique_lock wait_lock(mutex_);
    if (!ended_changed_.wait_for(wait_lock, kStopGrace, [this] { return ended_; })) {
      child_->Signal(SIGKILL);
    }
  });
}

void PlayerProcess::TExecThread() {
  OutputLineSplitter splitter;
  std::vector<std::string> lines;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(child_->output(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    splitter.Feed(std::string_view(buffer, static_cast<size_t>(got)), lines);
    if (!lines.empty()) {
      sink_.OnPlayerLines(std::move(lines));
      lines.clear();
    }
  }
  const int code = child_->Wait(-1).value_or(kStoppedExitCode);
  bool stopped = false;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    stopped = stop_requested_;
  }
  ended_changed_.notify_all();
  sink_.OnPlayerExited(stopped ? kStoppedExitCode : code);
}

}  // namespace orv
