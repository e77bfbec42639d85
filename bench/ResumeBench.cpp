// The store of positions at its bound (200 files, names of 60 bytes): the save at the end of a
// playback and the look-up at a start, on the window's thread, beside the save and look-up of
// players.ini (one player), the smallest data file saved the same way on the same disk.
// Medians of wall time; `resume_bench ROUNDS FOLDER` measures in FOLDER (default: the temp
// folder), to see a slow disk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "playback/PlayerAnswers.h"
#include "playback/ResumePositions.h"

namespace {

using Clock = std::chrono::steady_clock;

double MedianMs(int rounds, const std::function<void(int)>& work) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    work(round);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string Film(int number) {
  std::string name =
      "/home/someone/Films/A film with a long enough name, part " + std::to_string(number) + ".mkv";
  return name;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  const std::filesystem::path base =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  const std::filesystem::path folder = base / ("resume_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const orv::DataFolders folders{folder.string() + "/", ""};
  for (int i = 0; i < static_cast<int>(orv::kResumeMaxKept); ++i) {
    orv::KeepPosition(folders, Film(i), 60.0 + i);
  }
  const std::string player = "/proc/self/exe";
  const orv::FileStamp stamp = orv::StampOf(player).value_or(orv::FileStamp{});
  const orv::PlayerAnswers answers{"1.5 (Debian)", false};

  const double keep =
      MedianMs(rounds, [&](int round) { orv::KeepPosition(folders, Film(round % 300), 1234.5); });
  const double recall =
      MedianMs(rounds, [&](int round) { orv::RecallPosition(folders, Film(round % 300)); });
  const double answers_save =
      MedianMs(rounds, [&](int) { orv::KeepPlayerAnswers(folders, player, stamp, answers); });
  const double answers_read =
      MedianMs(rounds, [&](int) { orv::RecallPlayerAnswers(folders, player, stamp); });
  std::filesystem::remove_all(folder);
  std::printf(
      "positions of %zu files: save %.2f ms, look-up %.2f ms; players.ini (one player): save "
      "%.2f ms, look-up %.2f ms; positions against players.ini: save %.2fx, look-up %.2fx\n",
      orv::kResumeMaxKept, keep, recall, answers_save, answers_read, keep / answers_save,
      recall / answers_read);
  return 0;
}
