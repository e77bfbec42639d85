// How often the main window hears the player's position while Debian's mplayer plays a clip
// made here (320x240, 25 frames a second, a tone; no picture or sound device): reports a
// second over the first half of the clip, the fewest in any second of it, and the longest
// gap between two, beside the pace at which the player is asked (five times a second). Then
// a seek from the window's strip, halfway: from the command until the window shows a
// position near the second sought. Medians over the rounds.
// Arguments: the clip's seconds (20) and the rounds (3).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "Median.h"
#include "PrivateHome.h"
#include "app/MainUnit.h"
#include "playback/PlayerArguments.h"
#include "playback/PlayerSession.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "report_bench: %s\n", what);
  std::exit(1);
}

using orv::bench::Median;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Round {
  double per_second = 0;
  int fewest_in_a_second = 0;
  double longest_gap_ms = 0;
  double seek_ms = 0;
};

Round Play(orv::TORVMainForm& window, const std::string& clip, int seconds) {
  std::vector<Clock::time_point> reports;
  std::optional<double> sought;
  Clock::time_point seek_sent;
  Round round;
  window.playback_state_listener = [&](const orv::PlaybackState& state) {
    if (!state.position || state.status != orv::PlaybackStatus::kPlaying) return;
    const Clock::time_point now = Clock::now();
    reports.push_back(now);
    if (sought && std::abs(*state.position - *sought) < 1) {
      round.seek_ms = Ms(now - seek_sent);
      sought.reset();
    }
  };
  window.SetMediaFile(QString::fromStdString(clip));
  window.ActionStart->trigger();
  while (!window.Playing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  bool sent = false;
  size_t steady = 0;  // the reports before the seek
  while (window.Playing()) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Halfway, a seek back to the second second, as a click on the strip does.
    if (!sent && !reports.empty() && Ms(Clock::now() - reports.front()) > seconds * 500.0) {
      sent = true;
      steady = reports.size();
      sought = 2;
      seek_sent = Clock::now();
      window.CurrentPlayerCommands()->SeekTo(*sought);
    }
  }
  window.playback_state_listener = nullptr;
  // The rates are those of plain playback: a seek holds the reports while the player seeks.
  reports.resize(steady);
  if (reports.size() < 2) Fail("the window heard no positions");
  const double span_s = Ms(reports.back() - reports.front()) / 1000;
  round.per_second = static_cast<double>(reports.size() - 1) / span_s;
  round.fewest_in_a_second = static_cast<int>(reports.size());
  for (size_t i = 0, j = 0; i < reports.size(); ++i) {
    if (reports[i] + std::chrono::seconds(1) > reports.back()) break;
    while (j < reports.size() && reports[j] < reports[i] + std::chrono::seconds(1)) ++j;
    round.fewest_in_a_second = std::min(round.fewest_in_a_second, static_cast<int>(j - i));
  }
  for (size_t i = 1; i < reports.size(); ++i) {
    round.longest_gap_ms = std::max(round.longest_gap_ms, Ms(reports[i] - reports[i - 1]));

  }
  return round;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 20;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  orv::testing::PrivateHome home;
  QApplication app(argc, argv);
  QTemporaryDir folder;
  const std::string root = folder.path().toStdString() + "/";
  const std::string clip = root + "clip.avi";
  if (!orv::bench::MakeClip(clip, seconds)) Fail("ffmpeg made no clip");
  const std::string player = orv::FindPlayer("").value_or("");
  if (player.empty()) Fail("mplayer is needed");
  QDir().mkpath(QString::fromStdString(root + "program"));
  std::FILE* ini = std::fopen((root + "program/orv.ini").c_str(), "wb");
  if (ini == nullptr) Fail("cannot write the settings");
  std::fputs("[Main]\r\nParameters=-vo null -ao null\r\nPlaylist=0\r\nResumePlayback=0\r\n", ini);
  std::fclose(ini);

  orv::MainWindowEnvironment environment{
      {root + "program/", root + "profile/"}, false, nullptr, player, {}};
  orv::TORVMainForm window(environment);
  window.FormCreate();
  window.show();
  std::vector<double> per_second, fewest, gaps, seeks;
  for (int i = 0; i < rounds; ++i) {
    const Round round = Play(window, clip, seconds);
    per_second.push_back(round.per_second);
    fewest.push_back(round.fewest_in_a_second);
    gaps.push_back(round.longest_gap_ms);
    seeks.push_back(round.seek_ms);
  }
  const double pace = 1000.0 / orv::PlayerSession::kStateInterval.count();
  std::printf(
      "the window while %d s play, median of %d: %.2f positions a second (fewest in a second "
      "%.0f, longest gap %.0f ms) against the player asked %.1f times a second; a seek shown "
      "after %.0f ms\n",
      seconds, rounds, Median(per_second), Median(fewest), Median(gaps), pace, Median(seeks));
  window.FormDestroy();
  return 0;
}
