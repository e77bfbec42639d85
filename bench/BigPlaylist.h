// The long playlist of the benchmarks: 100,000 rows as M3U, and the same rows as ".mpl" with
// every other row carrying a subtitle.
#pragma once

#include <fstream>
#include <string>

inline void WriteBigPlaylists(const std::string& m3u, const std::string& mpl) {
  std::ofstream out(m3u, std::ios::binary);
  std::ofstream ini(mpl, std::ios::binary);
  ini << "[Settings]\r\nVersion=ORV 0.1\r\n\r\n[Media files]\r\n";
  for (int i = 0; i < 100000; ++i) {
    out << "/home/anna/Filmek/Sorozat " << i << "/resz.avi\r\n";
    ini << i << "=/home/anna/Filmek/Sorozat " << i << "/resz.avi\r\n";
  }
  ini << "\r\n[Subtitles]\r\n";
  for (int i = 0; i < 100000; i += 2) {
    ini << i << "=/home/anna/Filmek/Sorozat " << i << "/resz.srt\r\n";
  }
  ini << "\r\n";
}
