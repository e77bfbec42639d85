// Opening a file or a link with the program the desktop associates with it.
#pragma once

#include <string>

namespace orv {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Asks the desktop to open the file; false when no handler could be started (what the
  // handler then does is not reported).
  virtual bool OpenFile(const std::string& path) = 0;
  // Asks the desktop to open a link (a web page, a mail address); likewise not reported.
  virtual void OpenUrl(const std::string& url) = 0;
};

}  // namespace orv
