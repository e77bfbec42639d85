// Switches the computer off through the Windows shutdown call.
#pragma once

#include "platform/PowerOff.h"

namespace orv {

// Enables the shutdown privilege in this process's token: 0 when the process may switch the
// computer off, 1 when the privilege cannot be had.
int EnableShutdownPrivilege();

class Win32PowerOff : public PowerOff {
 public:
  int ShutdownComputer() override;
};

}  // namespace orv
