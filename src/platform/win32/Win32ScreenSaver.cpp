/*
 * Inhibit starts a thread that makes the request and then sleeps until Release sets a flag and
 * joins it; a joinable thread means an inhibition has begun.
 */
#include "platform/win32/Win32ScreenSaver.h"

#include <windows.h>

#include <future>

namespace orv {

Win32ScreenSaver::~Win32ScreenSaver() { Release(); }

void Win32ScreenSaver::Inhibit() {
  const std::lock_guard<std::mutex> call(calls_);
  if (holder_.joinable()) return;
  {
    // Left true by an earlier Release, the flag would end the new thread's wait at once.
    const std::lock_guard<std::mutex> lock(state_);
    release_ = false;
  }
  std::promise<bool> taken;
  std::future<bool> answer = taken.get_future();
  holder_ = std::thread([this, &taken] {
    const EXECUTION_STATE previous =
        ::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
    // The call returns the previous state, or zero when it failed.
    taken.set_value(previous != 0);
    std::unique_lock<std::mutex> lock(state_);
    release_requested_.wait(lock, [this] { return release_; });
    ::SetThreadExecutionState(ES_CONTINUOUS);
  });
  // The thread refers to the local promise, so Inhibit must wait here before returning.
  const bool held = answer.get();
  const std::lock_guard<std::mutex> lock(state_);
  held_ = held;
}

void Win32ScreenSaver::Release() {
  const std::lock_guard<std::mutex> call(calls_);
  if (!holder_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(state_);
    release_ = true;
    held_ = false;
  }
  release_requested_.notify_one();
  holder_.join();
}

bool Win32ScreenSaver::held() const {
  const std::lock_guard<std::mutex> lock(state_);
  return held_;
}

}  // namespace orv
