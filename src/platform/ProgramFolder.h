// The running executable and its folder.
#pragma once

#include <string>

namespace orv {

// The executable's full path; empty when the system does not tell.
std::string ExecutablePath();

// Its folder, with a trailing delimiter; empty when the system does not tell.
std::string ProgramFolder();

}  // namespace orv
