// The cost of controlling a playing player, with Debian's mplayer on a clip of 60 s made
// here (320x240 at 25 frames a second, a tone), no picture or sound device:
//  - processor time of the front end (this process: the session's threads and the work it
//    posts to the window's thread) while the player plays the clip with its state asked five
//    times a second, against the player's own; and the reader and the player of the same
//    clip played without control (plain, its input silent), in alternating rounds;
//  - how long a seek takes to show: from SeekTo to the first reported position near the
//    second sought, against the player alone (a seek and a position question written to a
//    plain player under control, until its answer shows the new position). Medians.
// Arguments: the clip's seconds (60) and the rounds (3).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BenchClip.h"
#include "CountingSink.h"
#include "Median.h"
#include "PrivateHome.h"
#include "SessionHarness.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"
#include "platform/Subprocess.h"
#include "playback/ExecUnit.h"
#include "playback/PlayerArguments.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
int clip_seconds = 60;  // or the first argument; the rounds are the second (3)

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

using orv::bench::Median;

void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

// Records when each state came.
class TimedHarness : public orv::testing::SessionHarness {
 public:
  using SessionHarness::SessionHarness;
  void OnPlaybackState(const orv::PlaybackState& state) override {
    SessionHarness::OnPlaybackState(state);
    times_.push_back(Clock::now());
  }
  std::vector<Clock::time_point> times_;
};

// The player playing the clip without control, read by the player process as ever: the
// processor time of the reader (this process) and of the player.
std::pair<double, double> PlainPlayerCpu(const std::string& player, const std::string& clip) {
  const double self_before = CpuSeconds(RUSAGE_SELF);
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  CountingSink sink;
  auto started =
      orv::PlayerProcess::Start({player, {"-vo", "null", "-ao", "null", clip}, ""}, sink);
  if (!started.player) Fail("cannot start " + player);
  sink.Wait();
  started.player.reset();
  return {CpuSeconds(RUSAGE_SELF) - self_before, CpuSeconds(RUSAGE_CHILDREN) - before};
}

// A seek and a position question written straight to a player under control, until its
// answer is near the second sought: the player's own share of a seek's time.
std::vector<double> PlainSeekMs(const std::string& player, const std::string& clip) {
  int error = 0;
  auto child = orv::Subprocess::Start(
      {player, {"-vo", "null", "-ao", "null", clip, "-slave", "-quiet"}, ""}, &error);
  if (!child) Fail("cannot start " + player);
  std::vector<double> ms;
  std::string output;
  orv::OutputLineSplitter splitter;
  std::vector<std::string> lines;
  std::vector<std::string> answers;
  const auto position_near = [&](double target) {
    for (const std::string& answer : answers) {
      constexpr std::string_view kPosition = "ANS_TIME_POSITION=";
      if (answer.starts_with(kPosition) &&
          std::fabs(std::atof(answer.c_str() + kPosition.size()) - target) < 1.5) {
        return true;
      }
    }
    return false;
  };
  std::this_thread::sleep_for(1s);
  for (int i = 0; i < 9; ++i) {
    const double target = i % 2 == 0 ? 40 : 10;
    const std::string command = "seek " + std::to_string(target) + " 2\nget_time_pos\n";
    const auto start = Clock::now();
    child->Write(command);
    bool seen = false;
    while (!seen && Clock::now() - start < 5s) {
      std::string more;
      if (!child->Await(100, false, more)) Fail("the plain player ended");
      answers.clear();
      splitter.Feed(more, lines, answers);
      seen = position_near(target);
      // Its answer may tell the position before the seek took hold: ask once more.
      if (!seen && !answers.empty()) child->Write("get_time_pos\n");
    }
    if (!seen) Fail("the plain player did not seek");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(500ms);
  }
  child->Terminate();
  child->Wait(-1);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) clip_seconds = std::max(5, std::atoi(argv[1]));
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  orv::testing::PrivateHome home;
  orv::testing::TempFolder media;
  const std::string player = orv::FindPlayer("").value_or("");
  if (player.empty()) Fail("mplayer is needed");
  const std::string clip = media.File("clip.avi");
  if (!orv::bench::MakeClip(clip, clip_seconds)) Fail("ffmpeg made no clip");
  orv::PlayerStartSettings settings;
  settings.options.parameters = "-vo null -ao null";

  // Playing the whole clip under control, and without, alternating rounds.
  std::vector<double> front_end, controlled_player, plain_reader, plain_player, shares;
  size_t reports = 0;
  for (int round = 0; round < rounds; ++round) {
    {
      TimedHarness harness(player);
      if (!harness.StartAndWait(clip, settings) || !harness.started_) Fail("no start");
      const double self_before = CpuSeconds(RUSAGE_SELF);
      const double children_before = CpuSeconds(RUSAGE_CHILDREN);
      harness.RunUntil([&] { return harness.exit_code_.has_value(); }, 5min);
      front_end.push_back(CpuSeconds(RUSAGE_SELF) - self_before);
      controlled_player.push_back(CpuSeconds(RUSAGE_CHILDREN) - children_before);
      shares.push_back(front_end.back() / controlled_player.back());
      reports = harness.states_.size();
    }
    const auto [reader, plain] = PlainPlayerCpu(player, clip);
    plain_reader.push_back(reader);
    plain_player.push_back(plain);
  }
  std::printf(
      "playing %d s under control (median of %d): front end %.3f s of processor time, the "
      "player %.3f s (front end %.1f%% of the player's; rounds from %.1f%% to %.1f%%); %zu states "
      "reported (%.1f a second)\n",
      clip_seconds, rounds, Median(front_end), Median(controlled_player), 100 * Median(shares),
      100 * *std::min_element(shares.begin(), shares.end()),
      100 * *std::max_element(shares.begin(), shares.end()), reports,
      static_cast<double>(reports) / clip_seconds);
  std::printf(
      "without control: the reader %.3f s (front end under control %.2fx of it), the player "
      "%.3f s (under control %.2fx of it)\n",
      Median(plain_reader), Median(front_end) / Median(plain_reader), Median(plain_player),
      Median(controlled_player) / Median(plain_player));

  // Seeks back and forth through the session.
  std::vector<double> seek_ms;
  {
    TimedHarness harness(player);
    if (!harness.StartAndWait(clip, settings) || !harness.started_) Fail("no start");
    harness.WaitForState([](const orv::PlaybackState& s) { return s.position.has_value(); });
    for (int i = 0; i < 9; ++i) {
      const double target = i % 2 == 0 ? 40 : 10;
      const size_t seen = harness.times_.size();
      const auto start = Clock::now();
      harness.session().SeekTo(target);
      const auto near = harness.WaitForState(
          [&](const orv::PlaybackState& s) { return std::fabs(*s.position - target) < 1.5; }, 5s);
      if (!near) Fail("the seek did not show");
      for (size_t k = seen; k < harness.states_.size(); ++k) {
        if (std::fabs(*harness.states_[k].position - target) < 1.5) {
          seek_ms.push_back(
              std::chrono::duration<double, std::milli>(harness.times_[k] - start).count());
          break;
        }
      }
      harness.RunUntil([] { return false; }, 500ms);
    }
    harness.session().Stop();
    harness.RunUntil([&] { return harness.exit_code_.has_value(); }, 1min);
  }
  const std::vector<double> plain_ms = PlainSeekMs(player, clip);
  std::printf(
      "a seek until its position is reported: median %.1f ms, worst %.1f ms; the player alone "
      "median %.1f ms, worst %.1f ms (ratio %.2fx)\n",
      Median(seek_ms), *std::max_element(seek_ms.begin(), seek_ms.end()), Median(plain_ms),
      *std::max_element(plain_ms.begin(), plain_ms.end()), Median(seek_ms) / Median(plain_ms));
  return 0;
}
