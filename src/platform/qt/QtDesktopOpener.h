// Opens files through the desktop's associations (xdg-open and the like, chosen by Qt).
#pragma once

#include "platform/Desktop.h"

namespace orv {

class QtDesktopOpener : public DesktopOpener {
 public:
  bool OpenFile(const std::string& path) override;
  void OpenUrl(const std::string& url) override;
};

}  // namespace orv
