#include "PlaylistFiles.h"

#include <unistd.h>

#include "FileIo.h"
#include "IniFile.h"
#include "Text.h"
#include "Utils.h"

namespace orv {
namespace {

constexpr std::string_view kDefaultPlaylist = "playlist.mpl";
constexpr std::string_view kMediaSection = "Media files";
constexpr std::string_view kSubtitleSection = "Subtitles";

std::string Extension(std::string_view path, PathStyle style) {
  return AsciiUpper(FileExtension(path, style));
}

// Streams and DVD titles are not paths: they are written and read as they stand.
bool IsPathEntry(std::string_view entry) { return !IsUrl(entry) && !IsDvdMedia(entry); }

std::string Written(std::string_view folder, const std::string& path, bool relative,
                    PathStyle style) {
  return relative && IsPathEntry(path) ? RelativeTo(folder, path, style) : path;
}

std::string Read(std::string_view folder, const std::string& entry, PathStyle style) {
  return IsPathEntry(entry) ? FullPath(folder, entry, style) : entry;
}

// Relative file names count from the working folder.
std::string Absolute(const std::string& file_name, PathStyle style) {
  if (!DrivePart(file_name, style).empty()) return file_name;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return file_name;
  return FullPath(IncludeTrailingDelimiter(cwd, style), file_name, style);
}

std::string CannotCreate(const std::string& file_name) {
  return "Cannot create file " + file_name + ".";
}

}  // namespace

bool IsPlaylistFile(std::string_view path, PathStyle style) {
  return IsInList(Extension(path, style), kPlaylistExtensions);
}

std::string SavePlaylist(const Playlist& playlist, const std::string& file_name, bool relative,
                         const PlaylistFileOptions& options) {
  const PathStyle style = options.style;
  const std::string extension = Extension(file_name, style);
  const std::string absolute = Absolute(file_name, style);
  const std::string_view folder = FolderPart(absolute, style);
  std::string text;
  if (extension == ".MPL") {
    IniFile ini;
    ini.WriteString("Settings", "Version", "ORV " + options.program_version);
    for (int i = 0; i < playlist.Count(); ++i) {
      const PlaylistItem& row = playlist.Row(i);
      const std::string key = std::to_string(i);
      ini.WriteString(kMediaSection, key, Written(folder, row.MediaPath, relative, style));
      if (!row.SubtitlePath.empty()) {
        // A DVD row's second entry is its device, kept as it stands.
        const bool device = IsDvdMedia(row.MediaPath);
        ini.WriteString(kSubtitleSection, key,
                        Written(folder, row.SubtitlePath, relative && !device, style));
      }
    }
    text = ini.Text();
  } else if (extension == ".ASX") {
    text = "<ASX version = \"3.0\">\r\n";
    for (const PlaylistItem& row : playlist.Rows()) {
      text += "<Entry><Ref href=\"" + Written(folder, row.MediaPath, relative, style) +
              "\"/></Entry>\r\n";
    }
    text += "</ASX>\r\n";
  } else {
    for (const PlaylistItem& row : playlist.Rows()) {
      text += Written(folder, row.MediaPath, relative, style) + "\r\n";
    }
  }
  return WriteFileAtomically(file_name, text) == 0 ? std::string() : CannotCreate(file_name);
}

std::string LoadPlaylist(Playlist& playlist, const std::string& file_name,
                         const PlaylistFileOptions& options) {
  const PathStyle style = options.style;
  const std::optional<std::string> text = ReadWholeFile(file_name);
  // A missing ".mpl" would empty the playlist; like any unreadable file it changes nothing.
  if (!text) return "Cannot open file " + file_name + ".";
  const std::string folder(FolderPart(Absolute(file_name, style), style));
  std::vector<std::pair<std::string, std::string>> entries;
  if (Extension(file_name, style) == ".MPL") {
    IniFile ini;
    ini.SetText(*text);
    for (const std::string& name : ini.ReadSection(kMediaSection)) {
      const std::string media = ini.ReadString(kMediaSection, name, "");
      const std::string subtitle = ini.ReadString(kSubtitleSection, name, "");
      // A DVD row's second entry is its device, kept as written.
      entries.emplace_back(Read(folder, media, style),
                           IsDvdMedia(media) ? subtitle : Read(folder, subtitle, style));
    }
    playlist.ClearPlaylist();
  } else {
    for (const std::string& line : SplitLines(*text)) {
      if (Trim(line).starts_with('#')) continue;
      entries.emplace_back(Read(folder, line, style), std::string());
    }
  }
  playlist.AddPlaylistItems(entries);
  return {};
}

std::string DefaultPlaylist::LoadDefaultPlaylist(Playlist& playlist, const DataFolders& folders,
                                                 const PlaylistFileOptions& options) {
  PlaylistInProfile = true;
  PlaylistUnreadable = false;
  std::string path = DataFilePath(folders, kDefaultPlaylist, true);
  if (!FileExists(path)) {
    path = DataFilePath(folders, kDefaultPlaylist, false);
    PlaylistInProfile = false;
    if (!FileExists(path)) return {};
  }
  if (std::string error = DataFileReadError(path); !error.empty()) {
    PlaylistUnreadable = true;
    return error;
  }
  return LoadPlaylist(playlist, path, options);
}

std::string DefaultPlaylist::SaveDefaultPlaylist(const Playlist& playlist,
                                                 const DataFolders& folders,
                                                 const PlaylistFileOptions& options) const {
  const std::string path = DataFilePath(folders, kDefaultPlaylist, PlaylistInProfile);
  if (playlist.Count() == 0) {
    if (!PlaylistUnreadable) ::unlink(path.c_str());
    return {};
  }
  // An unreadable file counts as one that cannot be written.
  if ((!PlaylistUnreadable && SavePlaylist(playlist, path, false, options).empty()) ||
      IsInUserProfileFolder(folders, path)) {
    return {};
  }
  const std::string per_user = DataFilePath(folders, kDefaultPlaylist, true);
  if (!DataFileReadError(per_user).empty()) return CannotCreate(per_user);
  return SavePlaylist(playlist, per_user, false, options);
}

}  // namespace orv
