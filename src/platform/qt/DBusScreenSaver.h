// The freedesktop screen saver service on the session bus.
#pragma once

#include <QObject>

#include "platform/ScreenSaver.h"

namespace orv {

class DBusScreenSaver : public QObject, public ScreenSaverInhibitor {
 public:
  DBusScreenSaver();
  ~DBusScreenSaver() override;
  void Inhibit() override;
  void Release() override;

 private:
  bool wanted_ = false;
  quint32 cookie_ = 0;  // 0 while no inhibition is held
};

}  // namespace orv
