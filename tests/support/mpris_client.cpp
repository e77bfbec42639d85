// A media panel in a process of its own for the soak: sends the soak's requests to the named
// service on the session bus all at once, in order, then waits for every answer. Exits 0 once
// all were answered without error.
// Usage: mpris_client BUS_NAME [COUNT]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <cstdio>
#include <string>
#include <vector>

#include "MprisSoak.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mpris_client BUS_NAME [COUNT]\n");
    return 2;
  }
  const QString service = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::stoi(argv[2]) : orv::testing::kSoakCommands;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "no session bus\n");
    return 1;
  }
  const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
  const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
  std::vector<QDBusPendingCall> calls;
  for (int i = 0; i < count; ++i) {
    const orv::testing::SoakCommand command = orv::testing::SoakCommandAt(i);
    QDBusMessage call;
    switch (command.kind) {
      case orv::testing::SoakCommand::kPlayPause:
        call = QDBusMessage::createMethodCall(service, path, player, QStringLiteral("PlayPause"));
        break;
      case orv::testing::SoakCommand::kSeek:
        call = QDBusMessage::createMethodCall(service, path, player, QStringLiteral("Seek"));
        call << qlonglong{command.seek_us};
        break;
      case orv::testing::SoakCommand::kVolume:
        call = QDBusMessage::createMethodCall(service, path,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Set"));
        call << player << QStringLiteral("Volume")
             << QVariant::fromValue(QDBusVariant(command.volume));
        break;
    }
    calls.push_back(bus.asyncCall(call, 120'000));
  }
  int failed = 0;
  for (QDBusPendingCall& call : calls) {
    call.waitForFinished();
    if (call.isError()) {
      if (failed == 0) std::fprintf(stderr, "%s\n", call.error().message().toLocal8Bit().data());
      ++failed;
    }
  }
  if (failed != 0) std::fprintf(stderr, "%d of %d requests failed\n", failed, count);
  return failed == 0 ? 0 : 1;
}
