/*
 * Asks logind to power the computer off and waits for the outcome: 0 when the call went through, 1
 * without a system bus, 2 when an error came back.
 */
#include "platform/qt/LogindPowerOff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace orv {

int LogindPowerOff::ShutdownComputer() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return 1;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
  call << false;  // not interactive: no password prompt from here
  // Waits at most five seconds; running out of time also yields an error message, hence 2.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ErrorMessage ? 2 : 0;
}

}  // namespace orv
