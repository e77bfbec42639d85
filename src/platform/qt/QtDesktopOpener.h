// Opens files through the desktop's associations (xdg-open and the like, chosen by Qt).
#pragma once

#include "Desktop.h"

namespace orv {

class QtDesktopOpener : public DesktopOpener {
 public:
  void OpenFile(const std::string& path) override;
};

}  // namespace orv
