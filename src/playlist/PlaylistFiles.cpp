#include "PlaylistFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "FileIo.h"
#include "IniFile.h"
#include "Langunit.h"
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
  if (!relative || !IsPathEntry(path)) return path;
  std::string written = RelativeTo(folder, path, style);
  // The folder itself would be written as nothing, and a name led by "#" would read as a
  // comment of a plain list: said from the folder, both read back as the same path.
  if (!path.empty() && (written.empty() || Trim(written).starts_with('#'))) {
    written.insert(0, std::string(".") + PathDelimiter(style));
  }
  return written;
}

std::string Read(std::string_view folder, std::string_view entry, PathStyle style) {
  return IsPathEntry(entry) ? FullPath(folder, entry, style) : std::string(entry);
}

// Relative file names count from the working folder.
std::string Absolute(const std::string& file_name, PathStyle style) {
  if (!DrivePart(file_name, style).empty()) return file_name;
  const std::string cwd = CurrentFolder();
  if (cwd.empty()) return file_name;
  return FullPath(IncludeTrailingDelimiter(cwd, style), file_name, style);
}

// Control characters other than tabs and line ends: no playlist holds them, while nearly any
// binary data does.
bool IsBinary(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
  });
}

// A ".mpl" file that is not empty has at least one section of the format.
bool HasPlaylistSection(const IniFile& ini) {
  return ini.SectionExists("Settings") || ini.SectionExists(kMediaSection) ||
         ini.SectionExists(kSubtitleSection);
}

std::string NotAPlaylist(const std::string& file_name) {
  std::string text = LangText("Playlist", "500", "%s nem lejátszási lista; a lista nem változott.");
  ReplaceAll(text, "%s", file_name);
  return text;
}

std::string CannotCreate(const std::string& file_name) {
  return "Cannot create file " + file_name + ".";
}

// An entry holding a line break would write lines of its own (further rows, or sections and
// keys of an ".mpl") and come back cut: the line formats leave such a row out. A plain list
// writes no subtitles, so only the media entry counts there.
bool FitsOnALine(const PlaylistItem& row, bool with_subtitle) {
  return !HasLineBreak(row.MediaPath) && !(with_subtitle && HasLineBreak(row.SubtitlePath));
}

// Text for an attribute in double quotes. Markup characters become entities; tab and line
// ends become character references, since a reader turns them into blanks when they stand raw
// in an attribute (and a line end would split the row's line). Every other byte is kept as it
// is: the file is in the same single-byte code page as the names.
std::string XmlAttribute(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\t':
        escaped += "&#9;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Whether an XML document can hold `text` as it stands: well-formed UTF-8 of characters that
// XML 1.0 allows (tab and line ends are escaped by XmlAttribute).
bool IsXmlText(std::string_view text) {
  while (!text.empty()) {
    char32_t code = 0;
    const size_t length = Utf8Sequence(text, code);
    if (length == 0) return false;
    if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
        code == 0xFFFF) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

// A row the document cannot hold as it stands, as an address whose every other byte is
// percent-encoded: a file's full path as a "file:" address, a stream's address as it is.
// Reading the address back and decoding it gives the row's bytes again.
std::string EncodedAddress(std::string_view media, std::string_view folder, PathStyle style) {
  std::string address;
  if (!IsPathEntry(media)) {
    address = media;
  } else {
    std::string path = Read(folder, media, style);
    if (style == PathStyle::kWindows) {
      // A drive path becomes "file:///C:/...", a share "file://server/share/...".
      std::replace(path.begin(), path.end(), '\\', '/');
      address = path.starts_with("//") ? "file:" + path : "file:///" + path;
    } else {
      address = "file://" + path;
    }
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const size_t scheme = address.find("://");
  const size_t kept = scheme == std::string::npos ? 0 : scheme + 3;
  std::string encoded = address.substr(0, kept);
  for (size_t i = kept; i < address.size(); ++i) {
    const auto c = static_cast<unsigned char>(address[i]);
    // strchr finds the terminating NUL too, so a NUL byte is excluded first.
    if (c != 0 && c < 0x80 && (std::isalnum(c) || std::strchr("-._~/:", c) != nullptr)) {
      encoded += static_cast<char>(c);
    } else {
      encoded.append(1, '%').append(1, kHex[c >> 4]).append(1, kHex[c & 0x0F]);
    }
  }
  return encoded;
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
    // The settings store's text, written directly: the keys are distinct row numbers, so no
    // line needs looking up, and a long list saves in one pass.
    std::string media, subtitles;
    int written = 0;
    for (const PlaylistItem& row : playlist.Rows()) {
      if (!FitsOnALine(row, true)) continue;
      const std::string key = std::to_string(written++) + "=";
      media.append(key).append(Written(folder, row.MediaPath, relative, style)).append("\r\n");
      if (!row.SubtitlePath.empty()) {
        // A DVD row's second entry is its device, kept as it stands.
        const bool device = IsDvdMedia(row.MediaPath);
        subtitles.append(key)
            .append(Written(folder, row.SubtitlePath, relative && !device, style))
            .append("\r\n");
      }
    }
    text = "[Settings]\r\nVersion=ORV " + options.program_version + "\r\n\r\n";
    for (const auto& [name, lines] :
         {std::pair{kMediaSection, &media}, {kSubtitleSection, &subtitles}}) {
      if (!lines->empty()) {
        text.append("[").append(name).append("]\r\n").append(*lines).append("\r\n");
      }
    }
  } else if (extension == ".ASX") {
    text = "<ASX version = \"3.0\">\r\n";
    for (const PlaylistItem& row : playlist.Rows()) {
      // A row in UTF-8 is written as it is; any other (bytes of another code page, control
      // characters XML has no form for) would make the whole document unreadable, and goes
      // in as an encoded address instead.
      const std::string written = Written(folder, row.MediaPath, relative, style);
      const std::string href =
          IsXmlText(written) ? XmlAttribute(written) : EncodedAddress(row.MediaPath, folder, style);
      text += "<Entry><Ref href=\"" + href + "\"/></Entry>\r\n";
    }
    text += "</ASX>\r\n";
  } else {
    for (const PlaylistItem& row : playlist.Rows()) {
      if (FitsOnALine(row, false)) text += Written(folder, row.MediaPath, relative, style) + "\r\n";
    }
  }
  return WriteFileAtomically(file_name, text) == 0 ? std::string() : CannotCreate(file_name);
}

std::string LoadPlaylist(Playlist& playlist, const std::string& file_name,
                         const PlaylistFileOptions& options) {
  const PathStyle style = options.style;
  const std::optional<std::string> file = ReadWholeFile(file_name);
  // A missing ".mpl" would empty the playlist; like any unreadable file it changes nothing.
  if (!file) return "Cannot open file " + file_name + ".";
  // Old editors end a text with an end-of-file mark, which is no part of the list.
  std::string_view text = *file;
  if (text.ends_with('\x1A')) text.remove_suffix(1);
  // Data that is no playlist at all, chosen by mistake, leaves the rows as they are.
  if (IsBinary(text)) return NotAPlaylist(file_name);
  const std::string folder(FolderPart(Absolute(file_name, style), style));
  std::vector<std::pair<std::string, std::string>> entries;
  if (Extension(file_name, style) == ".MPL") {
    IniFile ini;
    ini.SetText(text);
    if (!Trim(text).empty() && !HasPlaylistSection(ini)) return NotAPlaylist(file_name);
    // Each section is found once, not once a row.
    const IniFile::SectionView media_files = ini.ViewSection(kMediaSection);
    const IniFile::SectionView subtitles = ini.ViewSection(kSubtitleSection);
    const std::vector<std::string_view> names = media_files.Keys();
    entries.reserve(names.size());
    for (const std::string_view name : names) {
      const std::string_view media = media_files.Value(name).value_or("");
      const std::string_view subtitle = subtitles.Value(name).value_or("");
      // A DVD row's second entry is its device, kept as written.
      entries.emplace_back(Read(folder, media, style), IsDvdMedia(media)
                                                           ? std::string(subtitle)
                                                           : Read(folder, subtitle, style));
    }
    playlist.ClearPlaylist();
  } else {
    for (const std::string& line : SplitLines(text)) {
      if (Trim(line).starts_with('#')) continue;
      entries.emplace_back(Read(folder, line, style), std::string());
    }
  }
  playlist.AddPlaylistItems(std::move(entries));
  return {};
}

std::string DefaultPlaylist::LoadDefaultPlaylist(Playlist& playlist, const DataFolders& folders,
                                                 const PlaylistFileOptions& options) {
  PlaylistInProfile = true;
  PlaylistUnreadable = false;
  RemoveStaleSaves(folders, kDefaultPlaylist);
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
    if (!PlaylistUnreadable) RemoveFile(path);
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
