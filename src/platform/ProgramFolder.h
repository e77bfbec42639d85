// The folder of the running executable.
#pragma once

#include <string>

namespace orv {

// With a trailing delimiter; empty when the system does not tell.
std::string ProgramFolder();

}  // namespace orv
