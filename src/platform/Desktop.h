// Opening a file with the program the desktop associates with it.
#pragma once

#include <string>

namespace orv {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Asks the desktop to open the file; what follows (or that nothing does) is not reported.
  virtual void OpenFile(const std::string& path) = 0;
};

}  // namespace orv
