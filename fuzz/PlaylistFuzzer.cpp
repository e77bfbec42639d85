// The playlist readers: a ".mpl" file, an M3U list and a plain list of any other extension.
// Whatever they load, saved again (".mpl" with full and with relative paths, M3U), loads back
// into the same rows.
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "playlist/PlaylistFiles.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

Rows Entries(const orv::Playlist& playlist, bool with_subtitles) {
  Rows rows;
  for (const orv::PlaylistItem& row : playlist.Rows()) {
    rows.emplace_back(row.MediaPath, with_subtitles ? row.SubtitlePath : std::string());
  }
  return rows;
}

Rows SavedAndLoaded(const orv::Playlist& playlist, const std::string& name, bool relative) {
  const std::string path = orv::fuzz::ScratchFolder() + name;
  ORV_FUZZ_CHECK(orv::SavePlaylist(playlist, path, relative).empty());
  orv::Playlist again;
  ORV_FUZZ_CHECK(orv::LoadPlaylist(again, path).empty());
  return Entries(again, name.ends_with(".mpl"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader, the rest is the file.
  static const char* const kNames[] = {"list.mpl", "list.m3u", "list.txt", "LIST.MPL"};
  const std::string path = orv::fuzz::ScratchFolder() + kNames[data[0] % 4];
  orv::fuzz::WriteBytes(path, orv::fuzz::AsText(data + 1, size - 1));

  orv::Playlist playlist;
  playlist.AddPlaylistItem("/kept/before.avi", "");
  const std::string error = orv::LoadPlaylist(playlist, path);
  if (!error.empty()) {
    // A file that is no playlist leaves the rows as they were.
    ORV_FUZZ_CHECK(playlist.Count() == 1 && playlist.Row(0).MediaPath == "/kept/before.avi");
    return 0;
  }
  for (const orv::PlaylistItem& row : playlist.Rows()) {
    ORV_FUZZ_CHECK(orv::FitsPlaylistFile(row.MediaPath) && orv::FitsPlaylistFile(row.SubtitlePath));
  }
  const Rows rows = Entries(playlist, true);
  ORV_FUZZ_CHECK(SavedAndLoaded(playlist, "again.mpl", false) == rows);
  ORV_FUZZ_CHECK(SavedAndLoaded(playlist, "again.mpl", true) == rows);
  ORV_FUZZ_CHECK(SavedAndLoaded(playlist, "again.m3u", true) == Entries(playlist, false));
  return 0;
}
