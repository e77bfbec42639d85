// A sink for the player's reader in the benchmarks: counts the lines it is handed and lets
// the benchmark wait for the player's end.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "playback/ExecUnit.h"

class CountingSink : public orv::PlayerOutputSink {
 public:
  void OnPlayerLines(std::vector<std::string> lines) override { count_ += lines.size(); }
  void OnPlayerExited(int) override {
    std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
  }
  size_t count_ = 0;  // on the reader thread until the end

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
};
