/*
 * Keeps the screen awake during playback by holding an inhibition cookie from the session bus's
 * screen saver service. Inhibit asks without waiting and the cookie arrives later in a callback;
 * Release hands it back. wanted_ records what the caller asked for last, cookie_ what the service
 * granted.
 */
#include "platform/qt/DBusScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orv {
namespace {

QDBusMessage ScreenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                        QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

}  // namespace

DBusScreenSaver::DBusScreenSaver() = default;

DBusScreenSaver::~DBusScreenSaver() { Release(); }

void DBusScreenSaver::Inhibit() {
  if (wanted_) return;
  wanted_ = true;
  QDBusMessage call = ScreenSaverCall(QStringLiteral("Inhibit"));
  call << QStringLiteral("Orvane") << QStringLiteral("Playing a film");
  // Asynchronous, so a missing or slow service never holds up the window.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<quint32> reply = *w;
    w->deleteLater();
    if (reply.isError()) return;
    cookie_ = reply.value();
    if (!wanted_) Release();  // playing ended before the answer came
  });
}

void DBusScreenSaver::Release() {
  wanted_ = false;
  // If the answer is still on its way there is no cookie to return yet; the cleared wanted_ makes
  // the callback return it on arrival.
  if (cookie_ == 0) return;
  QDBusMessage call = ScreenSaverCall(QStringLiteral("UnInhibit"));
  call << cookie_;
  // Cleared at once, so a second Release, such as the destructor's, sends nothing.
  cookie_ = 0;
  QDBusConnection::sessionBus().asyncCall(call);
}

}  // namespace orv
