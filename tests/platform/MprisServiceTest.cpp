// The media panels' service on a private session bus (the test runs under dbus-run-session),
// with Debian's playerctl as the panel and stand-ins for the player and the playlist.
#include "platform/qt/MprisService.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "FakeCommands.h"
#include "MprisSoak.h"

namespace orv {
namespace {

using testing::CommandLog;
using ::testing::ElementsAre;
using testing::FakePlayerCommands;
using testing::FakePlaylistCommands;
using ::testing::IsEmpty;

// The SignalLog subscriptions and the direct calls below both use these two names, so a panel and
// a caller address the same object.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Runs the event loop until `done` holds, or for at most a generous while (so only a hung
// test is stopped).
bool SpinUntil(const std::function<bool()>& done) {
  // The service under test answers from this same thread, so every wait has to keep the event loop
  // turning. `done` is checked before the clock and before any event is processed, so a condition
  // that already holds returns true at once. Each pass handles events for about 10 ms at most,
  // then looks again.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60'000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// An exit code of -1 stands for a client that did not end normally, so comparing with 0 also
// catches a crash.
struct ClientRun {
  int exit_code = -1;
  QString out;
};

// Runs a client to its end while the service goes on answering.
ClientRun RunClient(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A blocking wait for the process would stop the event loop, and the client would then wait for
  // replies the service could not send.
  EXPECT_TRUE(SpinUntil([&] { return process.state() == QProcess::NotRunning; }))
      << program.toStdString() << " hung";
  // Only the ends of the output are trimmed, which drops the final newline but keeps a tab inside
  // a title.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

// Picks the service by the part of its bus name after "org.mpris.MediaPlayer2.". A nonzero exit is
// recorded as a failure but does not stop the test, so this is only for commands that should
// succeed; refused ones go through RunClient.
QString Playerctl(const QStringList& arguments) {
  const ClientRun run =
      RunClient(QStringLiteral("playerctl"),
                QStringList{QStringLiteral("-p"), QStringLiteral("orvane")} + arguments);
  EXPECT_EQ(run.exit_code, 0) << arguments.join(QLatin1Char(' ')).toStdString();
  return run.out;
}

// What the service broadcasts, as a panel elsewhere on the bus receives it.
class SignalLog : public QObject {
  Q_OBJECT

 public:
  // The empty service name accepts signals from any sender, so the object path, interface and
  // signal name do the filtering. The slot's qlonglong has to match the 64-bit integer that Seeked
  // carries, or the signal is not delivered. Slots run only while the event loop is spun, so a
  // test must wait before it reads the lists.
  explicit SignalLog(QDBusConnection bus) : bus_(std::move(bus)) {
    bus_.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this,
                 SLOT(OnSeeked(qlonglong)));
    bus_.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
  }

  std::vector<qlonglong> seeked;
  std::vector<std::vector<std::string>> changed;  // the names in each PropertiesChanged
  QVariantMap last_changed;

 public Q_SLOTS:
  void OnSeeked(qlonglong position) { seeked.push_back(position); }
  void OnPropertiesChanged(const QString&, const QVariantMap& properties, const QStringList&) {
    std::vector<std::string> names;
    // QVariantMap keeps its keys sorted, so the names come out in alphabetical order whatever
    // order the service sent them in. The ordered comparisons in SeekedOnAJumpOnly rely on that.
    for (const QString& name : properties.keys()) names.push_back(name.toStdString());
    changed.push_back(names);
    last_changed = properties;
  }

 private:
  QDBusConnection bus_;
};

// Times are in seconds and the volume in percent, while the bus carries microseconds and a
// fraction: 754.5 becomes 754500000, and 80 becomes 0.8. The space and the tab in the path check
// the URL escaping, as they must arrive as %20 and %09.
PlaybackState Playing(double position) {
  PlaybackState state;
  state.status = PlaybackStatus::kPlaying;
  state.position = position;
  state.length = 754.5;
  state.volume = 80;
  state.media = "/films/Egy nap\t.mkv";
  state.title = "Egy nap\t.mkv";
  return state;
}

class MprisServiceTest : public ::testing::Test {
 protected:
  // The bus name is obtained asynchronously and is empty until then. Call and playerctl both
  // address the service by name, so no test body may start before it is there.
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    service_ = MakeService(QDBusConnection::sessionBus());
    ASSERT_TRUE(SpinUntil([this] { return !service_->BusName().isEmpty(); }));
  }

  std::unique_ptr<MprisService> MakeService(QDBusConnection bus) {
    MprisProgram program{
        "Orvane",           "orvane", {"file", "http"}, {"video/mpeg"}, [this] { ++raised_; },
        [this] { ++quit_; }};
    return std::make_unique<MprisService>(bus, program, player_, playlist_,
                                          [this] { return now_; });
  }

  // A client on a connection of its own.
  QDBusMessage Call(const QString& interface, const QString& method,
                    const QList<QVariant>& arguments = {}) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_->BusName(), kPath, interface, method);
    call.setArguments(arguments);
    // The call is asynchronous because the service answers on this thread; a blocking call would
    // keep it from ever replying. Errors come back as a message too, so callers check the type of
    // the reply.
    QDBusPendingCall pending = client_.asyncCall(call);
    EXPECT_TRUE(SpinUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  }

  CommandLog log_;
  FakePlayerCommands player_{log_};
  FakePlaylistCommands playlist_{log_};
  // The service's clock, in seconds. It moves only when a test adds to it, so the position the
  // service expects does not depend on how fast the test runs.
  double now_ = 1000;
  int raised_ = 0;
  int quit_ = 0;
  QDBusConnection client_ =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
  std::unique_ptr<MprisService> service_;
};

TEST_F(MprisServiceTest, PlayerctlSeesWhatPlays) {
  EXPECT_EQ(service_->BusName(), QLatin1String(MprisService::kBusName));
  EXPECT_EQ(Playerctl({QStringLiteral("status")}), QLatin1String("Stopped"));

  service_->Update(Playing(12.25));
  EXPECT_EQ(Playerctl({QStringLiteral("status")}), QLatin1String("Playing"));
  EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
            QStringLiteral("Egy nap\t.mkv"));
  EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
            QLatin1String("754500000"));
  EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
            QLatin1String("file:///films/Egy%20nap%09.mkv"));
  // The panel carries the position on by the time that passed since it asked.
  EXPECT_GE(Playerctl({QStringLiteral("position")}).toDouble(), 12.25);
  EXPECT_NEAR(Playerctl({QStringLiteral("volume")}).toDouble(), 0.8, 1e-6);

  PlaybackState paused = Playing(13);
  paused.status = PlaybackStatus::kPaused;
  service_->Update(paused);
  EXPECT_EQ(Playerctl({QStringLiteral("status")}), QLatin1String("Paused"));
  // A paused position does not run on, so it can be compared closely, unlike the playing one
  // above, which only has a lower bound.
  EXPECT_NEAR(Playerctl({QStringLiteral("position")}).toDouble(), 13, 1e-6);
  service_->Update(PlaybackState{});
  EXPECT_EQ(Playerctl({QStringLiteral("status")}), QLatin1String("Stopped"));
}

TEST_F(MprisServiceTest, PlayerctlCommandsReachThePlayer) {
  service_->Update(Playing(100));
  // "10+" is a relative seek and "30" an absolute one, so they must arrive as different commands.
  // The volume 0.4 must come back as 40 percent. Nothing reports a new state in between, so each
  // command meets the service still playing at 100.
  const QStringList commands[] = {
      {QStringLiteral("play-pause")},
      {QStringLiteral("pause")},
      {QStringLiteral("play")},
      {QStringLiteral("next")},
      {QStringLiteral("previous")},
      {QStringLiteral("position"), QStringLiteral("10+")},
      {QStringLiteral("position"), QStringLiteral("30")},
      {QStringLiteral("volume"), QStringLiteral("0.4")},
      {QStringLiteral("stop")},
  };
  for (const QStringList& command : commands) Playerctl(command);
  EXPECT_THAT(log_.Lines(), ElementsAre("TogglePause", "SetPaused 1", "Play", "Next", "Previous",
                                        "SeekBy 10", "SeekTo 30", "SetVolume 40", "Stop"));

  // Nothing to step to, nothing to pause: the panel offers neither, and the requests go
  // nowhere all the same.
  log_.Clear();
  playlist_.can_go_next = false;
  service_->Update(PlaybackState{});
  for (const char* refused : {"next", "pause"}) {
    const ClientRun run =
        RunClient(QStringLiteral("playerctl"),
                  {QStringLiteral("-p"), QStringLiteral("orvane"), QLatin1String(refused)});
    EXPECT_NE(run.exit_code, 0) << refused;
  }
  // Calling directly gets past playerctl's own check of what the player offers. The service has to
  // answer with an ordinary reply, not an error, and still pass nothing on.
  for (const QString& method : {QStringLiteral("Next"), QStringLiteral("Pause")}) {
    EXPECT_EQ(Call(kPlayer, method).type(), QDBusMessage::ReplyMessage);
  }
  EXPECT_THAT(log_.Lines(), IsEmpty());
}

TEST_F(MprisServiceTest, SeekedOnAJumpOnly) {
  SignalLog heard(client_);
  service_->Update(Playing(10));
  // Clock and position advance by the same 0.25, so this report is where playback was expected to
  // be and must cause no Seeked. The next one is expected near 10.5 but says 40, which is a jump.
  now_ += 0.25;
  service_->Update(Playing(10.25));
  now_ += 0.25;
  service_->Update(Playing(40));
  ASSERT_TRUE(SpinUntil([&] { return !heard.seeked.empty(); }));
  // Eight steps in time with the clock lead to 42. The report of 5 that follows comes with the
  // clock unmoved, so it is a jump backwards.
  for (int i = 1; i <= 8; ++i) {
    now_ += 0.25;
    service_->Update(Playing(40 + i * 0.25));
  }
  service_->Update(Playing(5));
  // Signals from one sender arrive in order, so a false Seeked from the steps above would already
  // stand in the list before the one for 5 and fail the exact comparison.
  ASSERT_TRUE(SpinUntil([&] { return heard.seeked.size() >= 2; }));
  EXPECT_THAT(heard.seeked, ElementsAre(40'000'000, 5'000'000));

  // Of the reports, only the first one changed anything besides the position.
  PlaybackState paused = Playing(5);
  paused.status = PlaybackStatus::kPaused;
  service_->Update(paused);
  ASSERT_TRUE(SpinUntil([&] { return heard.changed.size() >= 2; }));
  EXPECT_EQ(heard.changed.size(), 2u);
  EXPECT_THAT(heard.changed[0],
              ElementsAre("CanPause", "CanSeek", "Metadata", "PlaybackStatus", "Volume"));
  EXPECT_THAT(heard.changed[1], ElementsAre("PlaybackStatus"));
  EXPECT_EQ(heard.last_changed.value(QStringLiteral("PlaybackStatus")).toString(),
            QLatin1String("Paused"));
}

TEST_F(MprisServiceTest, RootInterfaceAndRefusals) {
  const QString root = QStringLiteral("org.mpris.MediaPlayer2");
  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  const QDBusMessage all = Call(properties, QStringLiteral("GetAll"), {root});
  ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
  // A map inside a D-Bus reply arrives still marshalled, so it has to be cast before its values
  // can be looked up.
  const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().at(0));
  EXPECT_EQ(values.value(QStringLiteral("Identity")).toString(), QLatin1String("Orvane"));
  EXPECT_EQ(values.value(QStringLiteral("DesktopEntry")).toString(), QLatin1String("orvane"));
  EXPECT_TRUE(values.value(QStringLiteral("CanQuit")).toBool());
  EXPECT_TRUE(values.value(QStringLiteral("CanRaise")).toBool());
  EXPECT_FALSE(values.value(QStringLiteral("HasTrackList")).toBool());
  EXPECT_EQ(values.value(QStringLiteral("SupportedUriSchemes")).toStringList(),
            QStringList({QStringLiteral("file"), QStringLiteral("http")}));

  EXPECT_EQ(Call(root, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(raised_, 1);
  EXPECT_EQ(Call(root, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
  // Raise must have taken effect by the time its reply is in, but Quit is allowed to act after its
  // reply, hence the wait.
  EXPECT_TRUE(SpinUntil([this] { return quit_ == 1; }));

  struct Refused {
    QString interface;
    QString method;
    QList<QVariant> arguments;
    QString error;
  };
  // Each row is a call with one thing wrong and the D-Bus error it must produce. The two Set rows
  // differ in kind: PlaybackStatus cannot be written at all, while Volume can but is given a
  // string. QDBusVariant wraps the values because Set takes a variant, not a bare string.
  const Refused refused[] = {
      {kPlayer,
       QStringLiteral("OpenUri"),
       {QStringLiteral("file:///x.avi")},
       QStringLiteral("org.freedesktop.DBus.Error.NotSupported")},
      {kPlayer,
       QStringLiteral("Seek"),
       {QStringLiteral("5")},
       QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")},
      {kPlayer,
       QStringLiteral("Shuffle"),
       {},
       QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
      {properties,
       QStringLiteral("Set"),
       {kPlayer, QStringLiteral("PlaybackStatus"),
        QVariant::fromValue(QDBusVariant(QStringLiteral("Playing")))},
       QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly")},
      {properties,
       QStringLiteral("Set"),
       {kPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(QStringLiteral("1")))},
       QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature")},
      {properties,
       QStringLiteral("Get"),
       {kPlayer, QStringLiteral("Shuffle")},
       QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty")},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.method.toStdString());
    const QDBusMessage reply = Call(r.interface, r.method, r.arguments);
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), r.error);
  }
  EXPECT_THAT(log_.Lines(), IsEmpty());
}

TEST_F(MprisServiceTest, SecondCopyTakesANameOfItsOwn) {
  // A separately named connection is a different client to the bus, so it competes with the
  // fixture's service for the plain name as another process would.
  QDBusConnection second_bus =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second copy"));
  std::unique_ptr<MprisService> second = MakeService(second_bus);
  ASSERT_TRUE(SpinUntil([&] { return !second->BusName().isEmpty(); }));
  const QString instance = QStringLiteral("orvane.instance") + QString::number(::getpid());
  EXPECT_EQ(second->BusName(), QStringLiteral("org.mpris.MediaPlayer2.") + instance);
  const ClientRun list = RunClient(QStringLiteral("playerctl"), {QStringLiteral("-l")});
  const QStringList players = list.out.split(QLatin1Char('\n'));
  EXPECT_THAT(std::vector<QString>(players.begin(), players.end()),
              ::testing::UnorderedElementsAre(QStringLiteral("orvane"), instance));
  // The service goes before its connection is given up.
  second.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("second copy"));
}

// Counting /proc/self/fd includes the descriptor that the iterator itself holds open. It is there
// in every count, so comparing two counts still works.
int Count(const char* folder) {
  const auto entries = std::filesystem::directory_iterator(folder);
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

// A thousand requests at once from a panel in a process of its own while the player reports
// four times a second: each reaches the player, in order, and the service keeps no
// descriptor or thread of them.
TEST_F(MprisServiceTest, SoakOfRequestsDuringPlayback) {
  double position = 0;
  QTimer reports;
  // Position and clock move together, so the reports look like steady playback. The timer fires
  // only while RunClient spins the event loop, which interleaves the reports with the client's
  // requests.
  QObject::connect(&reports, &QTimer::timeout, [&] {
    position += 0.25;
    now_ += 0.25;
    service_->Update(Playing(position));
  });
  reports.start(250);
  service_->Update(Playing(position));
  // Taken once the service and the timer are running, so that only what the requests leave behind
  // can raise the later counts.
  const int descriptors = Count("/proc/self/fd");
  const int threads = Count("/proc/self/task");

  const ClientRun client = RunClient(QStringLiteral(MPRIS_CLIENT), {service_->BusName()});
  EXPECT_EQ(client.exit_code, 0);
  std::vector<std::string> expected;
  for (int i = 0; i < testing::kSoakCommands; ++i) {
    expected.push_back(testing::SoakCommandAt(i).expected);
  }
  // Comparing the whole list catches a lost, repeated or reordered command alike.
  EXPECT_EQ(log_.Lines(), expected);
  // Still answering.
  EXPECT_EQ(Playerctl({QStringLiteral("status")}), QLatin1String("Playing"));
  reports.stop();
  EXPECT_LE(Count("/proc/self/fd"), descriptors);
  EXPECT_LE(Count("/proc/self/task"), threads);
}

}  // namespace
}  // namespace orv

int main(int argc, char* argv[]) {
  // The application object has to exist before any test runs, since the event loop and the bus
  // connections depend on it.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "MprisServiceTest.moc"
