// How long the media panels' service holds up the window's thread: the longest turn of the
// event loop (the gap between two runs of a 0-ms timer) while a panel in another process
// sends a thousand requests at once, beside the longest turn while the player only reports
// its state, four times a second. Run under dbus-run-session.
// Usage: mpris_bench MPRIS_CLIENT
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Median.h"
#include "platform/qt/MprisService.h"

namespace {

// Stands in for the player and the playlist: a command changes nothing but the shared count, which
// main compares before and after each burst. The two CanGo queries leave the count alone, so only
// commands add to it.
class NoCommands : public orv::PlayerCommands, public orv::PlaylistCommands {
 public:
  void SetPaused(bool) override { ++count; }
  void TogglePause() override { ++count; }
  void SeekBy(double) override { ++count; }
  void SeekTo(double) override { ++count; }
  void SetVolume(int) override { ++count; }
  void SetMuted(bool) override { ++count; }
  void Play() override { ++count; }
  void Stop() override { ++count; }
  void Next() override { ++count; }
  void Previous() override { ++count; }
  bool CanGoNext() const override { return true; }
  bool CanGoPrevious() const override { return true; }
  int count = 0;
};

// Runs the loop until `done` holds; the longest turn in milliseconds.
double LongestTurn(const std::function<bool()>& done) {
  // The first gap runs from this start to the probe's first run, so a slow first turn counts too.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  qint64 longest = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  // A 0-ms timer is due again on every pass of the loop, so WaitForMoreEvents does not sleep for
  // long and `done` is tested again after each turn.
  probe.start(0);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
  return static_cast<double>(longest) / 1e6;
}

using orv::bench::Median;

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mpris_bench MPRIS_CLIENT\n");
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "no session bus: run under dbus-run-session\n");
    return 1;
  }
  NoCommands commands;
  // The name may come only once events have run, so the loop below turns them until it is there;
  // the client gets it as its argument.
  orv::MprisService service(bus, {"Orvane", "orvane", {"file"}, {}, {}, {}}, commands, commands);
  while (service.BusName().isEmpty()) QCoreApplication::processEvents();

  orv::PlaybackState state;
  state.status = orv::PlaybackStatus::kPlaying;
  state.position = 0;
  state.length = 3600;
  state.media = "/films/a.mkv";
  state.title = "a.mkv";
  QTimer reports;
  // Each report moves the position by 0.25 s every 250 ms, the pace of real playback. The timer
  // keeps running through the bursts, so both measurements carry the same load of reports.
  QObject::connect(&reports, &QTimer::timeout, [&] {
    *state.position += 0.25;
    service.Update(state);
  });
  reports.start(250);

  constexpr int kRounds = 7;
  std::vector<double> idle_turns, burst_turns, burst_times;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer idle;
    idle.start();
    idle_turns.push_back(LongestTurn([&] { return idle.elapsed() >= 1000; }));

    // The count is never reset, so each round takes the difference from here.
    const int before = commands.count;
    QProcess client;
    QElapsedTimer burst;
    burst.start();
    client.start(QString::fromLocal8Bit(argv[1]), {service.BusName()});
    // The client's state changes only as this loop handles its events, so its end is noticed
    // between turns.
    burst_turns.push_back(LongestTurn([&] { return client.state() == QProcess::NotRunning; }));
    burst_times.push_back(static_cast<double>(burst.elapsed()));
    // The count also catches a client that never started: no command arrives, and the difference
    // is 0 instead of 1000.
    if (client.exitCode() != 0 || commands.count - before != 1000) {
      std::fprintf(stderr, "round %d: client exit %d, %d commands arrived\n", round,
                   client.exitCode(), commands.count - before);
      return 1;
    }
  }
  const double idle = Median(idle_turns);
  const double busy = Median(burst_turns);
  std::printf("longest event-loop turn, median of %d rounds\n", kRounds);
  std::printf("  reports only (reference):          %7.2f ms\n", idle);
  std::printf("  1,000 requests from another process: %5.2f ms  (%.1fx the reference)\n", busy,
              busy / idle);
  // The median hides a single slow round; this shows it. kRounds is above zero, so there is an
  // element to point to.
  std::printf("  worst round:                         %5.2f ms\n",
              *std::max_element(burst_turns.begin(), burst_turns.end()));
  std::printf("  1,000 requests answered in %.0f ms (client start included)\n",
              Median(burst_times));
  return 0;
}
