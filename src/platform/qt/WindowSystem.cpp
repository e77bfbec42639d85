#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>

#ifdef _WIN32
#include <windows.h>
#endif

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace orv {
namespace {

constexpr char kNoSharedMemory[] = "QT_XCB_NO_MITSHM";

}  // namespace

WindowSystemChoices::WindowSystemChoices() {
#if QT_CONFIG(xcb)
  if (!qEnvironmentVariableIsSet(kNoSharedMemory)) {
    qputenv(kNoSharedMemory, "1");
    set_shared_memory_off_ = true;
  }
#endif
}

WindowSystemChoices::~WindowSystemChoices() {
  if (set_shared_memory_off_) qunsetenv(kNoSharedMemory);
}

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

std::optional<QPoint> SystemDefaultPosition(QSize size) {
#ifdef _WIN32
  // A window that is never shown, placed by the system as it places any window left to it.
  HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, size.width(), size.height(), nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) return std::nullopt;
  RECT frame{};
  const bool placed = ::GetWindowRect(probe, &frame) != 0;
  ::DestroyWindow(probe);
  if (!placed) return std::nullopt;
  // The system counts device pixels, Qt the designed ones.
  const qreal ratio = qGuiApp->devicePixelRatio();
  return QPoint(qRound(frame.left / ratio), qRound(frame.top / ratio));
#else
  static_cast<void>(size);
  return std::nullopt;
#endif
}

}  // namespace orv
