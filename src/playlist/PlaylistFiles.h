// Playlist files: the program's own ".mpl" (an INI file with media and subtitles), ".asx"
// (written only) and a plain list of media paths for ".m3u" and every other extension, with
// full or relative paths; and the default playlist that carries the rows between runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/SettingsFile.h"
#include "playlist/Playlist.h"

namespace orv {

// Extensions of files that are loaded as playlists when handed to the program.
inline constexpr std::string_view kPlaylistExtensions = ".MPL;.M3U";
bool IsPlaylistFile(std::string_view path, PathStyle style = kNativePathStyle);

struct PlaylistFileOptions {
  std::string program_version;  // written into ".mpl" files
  PathStyle style = kNativePathStyle;
};

// Writes every row in the format of the file's extension; with `relative`, paths are written
// relative to the file's folder. Returns the message to report, or empty.
std::string SavePlaylist(const Playlist& playlist, const std::string& file_name, bool relative,
                         const PlaylistFileOptions& options = {});

// Reads a playlist file: ".mpl" replaces the rows, anything else is appended. A file that
// cannot be read, and one that is no playlist (binary data, or an ".mpl" that is not empty
// and has no section of the format), leaves the rows as they are. Returns the message to
// report, or empty.
std::string LoadPlaylist(Playlist& playlist, const std::string& file_name,
                         const PlaylistFileOptions& options = {});

// LoadPlaylist in two steps: the file read into entries, which needs neither the playlist nor
// the language of the messages (so it may run on another thread), then the entries taken
// into the playlist on the thread that owns it.
struct PlaylistFileEntries {
  enum class Outcome { kRows, kCannotOpen, kNotAPlaylist };
  Outcome outcome = Outcome::kRows;
  bool replaces = false;  // an ".mpl" replaces the rows, any other file adds to them
  std::vector<PlaylistItem> rows;
  PathStyle style = kNativePathStyle;  // the way the rows' columns show paths
};
// `checked`, when given, learns the outcome as soon as it is known, before the rows are made.
PlaylistFileEntries ReadPlaylistEntries(
    const std::string& file_name, const PlaylistFileOptions& options = {},
    const std::function<void(PlaylistFileEntries::Outcome)>& checked = {});
// Returns the message to report, or empty.
std::string TakePlaylistEntries(Playlist& playlist, PlaylistFileEntries read,
                                const std::string& file_name);

// The default playlist as found and read at start-up, before it goes into the list.
struct DefaultPlaylistFile {
  std::string path;         // empty when there is none
  bool in_profile = false;  // found in the per-user folder
  int read_error = 0;       // the file exists but cannot be read: why
  PlaylistFileEntries read;
};

// The default playlist "playlist.mpl", per user when there is one there, else in the
// program folder.
struct DefaultPlaylist {
  bool PlaylistInProfile = false;  // where it was found at start-up
  // The file found at start-up exists but could not be read: the exit neither replaces nor
  // deletes it, and a save goes to the per-user folder instead.
  bool PlaylistUnreadable = false;

  // Loads the default playlist when one exists, after clearing away the temporaries of
  // killed saves; returns the message to report (with the system's reason when the file
  // cannot be read), or empty.
  std::string LoadDefaultPlaylist(Playlist& playlist, const DataFolders& folders,
                                  const PlaylistFileOptions& options = {});
  // The same in two steps: the reading (temporaries cleared, the file found and read), which
  // may run on another thread, and the taking of what was read into the playlist.
  static bool Exists(const DataFolders& folders);
  // `checked`, when given, is called once with what was found and whether it reads (no rows
  // yet) as soon as that is known; a long list's rows take most of the time.
  static DefaultPlaylistFile Read(
      const DataFolders& folders, const PlaylistFileOptions& options = {},
      const std::function<void(const DefaultPlaylistFile&)>& checked = {});
  std::string Take(Playlist& playlist, DefaultPlaylistFile file);
  // Saves the rows, or deletes the file for an empty playlist; falls back to the per-user
  // folder. Returns the message to report, or empty.
  std::string SaveDefaultPlaylist(const Playlist& playlist, const DataFolders& folders,
                                  const PlaylistFileOptions& options = {}) const;
};

}  // namespace orv
