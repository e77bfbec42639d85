// A player session driven from a test's own thread, as the window drives it from its own:
// the work the session posts waits in a queue that the test runs while it waits for a report.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrivateHome.h"
#include "playback/PlayerSession.h"

namespace orv::testing {

class SessionHarness : public PlayerSessionSink {
 public:
  explicit SessionHarness(const std::string& player, const std::string& folder = "")
      : session_(std::make_unique<PlayerSession>(
            PlayerSessionSetup{player, folder, std::nullopt, kPatient, nullptr,
                               [this](std::function<void()> work) { Post(std::move(work)); },
                               nullptr},
            *this)) {}
  ~SessionHarness() override { session_.reset(); }

  PlayerSession& session() { return *session_; }

  // Runs the posted work until `done` holds; false when it did not within `limit`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!posted_changed_.wait_until(lock, give_up, [this] { return !posted_.empty(); })) {
        return false;
      }
      std::function<void()> work = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }
  // Starts `media` and runs the posted work until its player runs.
  bool StartAndWait(const std::string& media, PlayerStartSettings settings = {}) {
    const std::string refused = session_->Start(media, "", std::move(settings));
    if (!refused.empty()) return false;
    return RunUntil([this] { return started_ || failed_ || exit_code_; });
  }
  // Runs the posted work until a reported state satisfies `wanted`.
  std::optional<PlaybackState> WaitForState(
      const std::function<bool(const PlaybackState&)>& wanted,
      std::chrono::milliseconds limit = std::chrono::minutes(2)) {
    const size_t seen = states_.size();
    size_t next = seen;
    std::optional<PlaybackState> found;
    RunUntil(
        [&] {
          for (; next < states_.size() && !found; ++next) {
            if (wanted(states_[next])) found = states_[next];
          }
          return found.has_value();
        },
        limit);
    return found;
  }

  void OnPlayerStarting() override {}
  void OnPlayerStarted(const std::string& command_text) override {
    started_ = true;
    command_text_ = command_text;
  }
  void OnStartFailed(const std::string& message) override { failed_ = message; }
  void OnStartCalledOff() override { failed_ = "called off"; }
  void OnPlayerLines(std::vector<std::string> lines) override {
    std::lock_guard lock(lines_mutex_);
    lines_.insert(lines_.end(), lines.begin(), lines.end());
  }
  void OnPlayerExited(int exit_code) override { exit_code_ = exit_code; }
  void OnPlaybackState(const PlaybackState& state) override { states_.push_back(state); }

  std::vector<std::string> Lines() {
    std::lock_guard lock(lines_mutex_);
    return lines_;
  }

  bool started_ = false;
  std::optional<std::string> failed_;
  std::optional<int> exit_code_;
  std::string command_text_;
  std::vector<PlaybackState> states_;

 private:
  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
    }
    posted_changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<std::function<void()>> posted_;
  std::mutex lines_mutex_;
  std::vector<std::string> lines_;
  std::unique_ptr<PlayerSession> session_;  // last: it goes first, before what it posts to
};

}  // namespace orv::testing
