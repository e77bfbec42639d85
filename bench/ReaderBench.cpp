// Lines per second from a player that prints one million short lines as fast as it can:
// the player process with its reader and a counting sink, against a plain loop that counts
// line feeds on the same kind of pipe. Medians of several rounds, run side by side.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "CountingSink.h"
#include "Median.h"
#include "platform/Subprocess.h"
#include "playback/ExecUnit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kLines = 1000000;
constexpr int kRounds = 7;

orv::SubprocessSpec LinesCommand(const char* fake) {
  return {fake, {"lines:" + std::to_string(kLines)}, "/"};
}

double PlayerSeconds(const char* fake) {
  CountingSink sink;
  const auto start = Clock::now();
  auto started = orv::PlayerProcess::Start(LinesCommand(fake), sink);
  if (!started.player) {
    std::fprintf(stderr, "cannot start %s (errno %d)\n", fake, started.error);
    std::exit(1);
  }
  sink.Wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (sink.count_ != static_cast<size_t>(kLines)) std::fprintf(stderr, "lost lines\n");
  return seconds;
}

double PlainSeconds(const char* fake) {
  int error = 0;
  const auto start = Clock::now();
  auto child = orv::Subprocess::Start(LinesCommand(fake), &error);
  if (!child) std::exit(1);
  long lines = 0;
  std::string output;
  for (bool open = true; open;) {
    open = child->Await(-1, false, output);
    lines += std::count(output.begin(), output.end(), '\n');
    output.clear();
  }
  child->Wait(-1);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (lines != kLines) std::fprintf(stderr, "lost lines\n");
  return seconds;
}

using orv::bench::Median;

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: reader_bench FAKE_PLAYER\n");
    return 2;
  }
  std::vector<double> player, plain;
  for (int round = 0; round < kRounds; ++round) {
    player.push_back(PlayerSeconds(argv[1]));
    plain.push_back(PlainSeconds(argv[1]));
  }
  const double p = Median(player), q = Median(plain);
  std::printf("player reader: %.0f lines/s (median %.3f s)\n", kLines / p, p);
  std::printf("plain reader:  %.0f lines/s (median %.3f s)\n", kLines / q, q);
  std::printf("cost ratio:    %.2fx\n", p / q);
  return 0;
}
