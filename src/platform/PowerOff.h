// Switches the computer off. Only the program's entry creates the real one.
#pragma once

namespace orv {

class PowerOff {
 public:
  virtual ~PowerOff() = default;
  // 0 when the request was accepted, 1 when the right to switch off is missing, 2 when the
  // system refused.
  virtual int ShutdownComputer() = 0;
};

}  // namespace orv
