// Keeps the screen saver and the monitor's power-off away while a film plays.
#pragma once

namespace orv {

class ScreenSaverInhibitor {
 public:
  virtual ~ScreenSaverInhibitor() = default;
  // Both calls are idempotent: a second Inhibit holds the one inhibition.
  virtual void Inhibit() = 0;
  virtual void Release() = 0;
};

}  // namespace orv
