// Keeps the display and the system awake through the thread execution state.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ScreenSaver.h"

namespace orv {

// The execution state belongs to the thread that set it and ends with that thread, so one
// thread of this object's own holds it while the inhibition lasts; Inhibit and Release may
// then come from any thread.
class Win32ScreenSaver : public ScreenSaverInhibitor {
 public:
  Win32ScreenSaver() = default;
  ~Win32ScreenSaver() override;
  Win32ScreenSaver(const Win32ScreenSaver&) = delete;
  Win32ScreenSaver& operator=(const Win32ScreenSaver&) = delete;

  void Inhibit() override;
  void Release() override;
  // Whether the system took the inhibition that is held now.
  bool held() const;

 private:
  std::mutex calls_;  // one Inhibit or Release at a time
  mutable std::mutex state_;
  std::condition_variable release_requested_;
  std::thread holder_;
  bool release_ = false;
  bool held_ = false;
};

}  // namespace orv
