// Opening a file or a link with the program the desktop associates with it.
#pragma once

#include <string>

namespace orv {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Asks the desktop to open the file; what follows (or that nothing does) is not reported.
  virtual void OpenFile(const std::string& path) = 0;
  // Asks the desktop to open a link (a web page, a mail address); likewise not reported.
  virtual void OpenUrl(const std::string& url) = 0;
};

}  // namespace orv
