#include "WindowSystem.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace orv {

void SendWindowRequests() {
#if QT_CONFIG(xcb)
  if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_flush(x11->connection());
  }
#endif
  // Elsewhere a window is shown as it is asked to be.
}

}  // namespace orv
