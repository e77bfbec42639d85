// The power-off of systemd-logind on the system bus; polkit decides whether we may.
#pragma once

#include "platform/PowerOff.h"

namespace orv {

class LogindPowerOff : public PowerOff {
 public:
  int ShutdownComputer() override;
};

}  // namespace orv
