// The playlist file logic alone, without a window: loading and saving the 100,000-row ".mpl"
// (half the rows with a subtitle) against the same rows as M3U, medians of wall time.
// `playlist_bench FORMAT ROUNDS` with FORMAT m3u or mpl runs one format only, for counting
// instructions under callgrind (--toggle-collect='orv::LoadPlaylist*' or 'orv::SavePlaylist*').
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BigPlaylist.h"
#include "Median.h"
#include "playlist/PlaylistFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

using orv::bench::Median;

struct Figures {
  std::vector<double> loads, saves;
};

void Measure(const std::string& file, const std::string& saved, Figures& figures) {
  orv::Playlist playlist;
  auto start = Clock::now();
  orv::LoadPlaylist(playlist, file);
  figures.loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  start = Clock::now();
  orv::SavePlaylist(playlist, saved, false);
  figures.saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string only = argc > 1 ? argv[1] : "";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("playlist_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string root = folder.string() + "/";
  WriteBigPlaylists(root + "big.m3u", root + "big.mpl");
  Figures m3u, mpl;
  for (int round = 0; round < rounds; ++round) {
    if (only != "mpl") Measure(root + "big.m3u", root + "saved.m3u", m3u);
    if (only != "m3u") Measure(root + "big.mpl", root + "saved.mpl", mpl);
  }
  std::filesystem::remove_all(folder);
  if (!only.empty()) return 0;
  std::printf(
      "100,000 rows, file logic alone: M3U load %.1f ms, save %.1f ms; .mpl (half with "
      "subtitles) load %.1f ms, save %.1f ms; .mpl against M3U: load %.2fx, save %.2fx\n",
      Median(m3u.loads), Median(m3u.saves), Median(mpl.loads), Median(mpl.saves),
      Median(mpl.loads) / Median(m3u.loads), Median(mpl.saves) / Median(m3u.saves));
  return 0;
}
