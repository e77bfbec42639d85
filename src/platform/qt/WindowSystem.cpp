#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace orv {

void SendWindowRequests() {
#if QT_CONFIG(xcb)
  // Other platforms may answer for X11 too (the offscreen one does), without a connection.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
  }
#endif
  // Elsewhere a window is shown as it is asked to be.
}

}  // namespace orv
