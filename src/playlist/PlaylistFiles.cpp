#include "playlist/PlaylistFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/IniFile.h"
#include "localization/Langunit.h"
#include "util/FileIo.h"
#include "util/Text.h"
#include "util/Utils.h"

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

// Written(), appended to `text` without a copy of its own for a path written as it stands.
void AppendWritten(std::string& text, std::string_view folder, const std::string& path,
                   bool relative, PathStyle style) {
  if (!relative || !IsPathEntry(path)) {
    text.append(path);
  } else {
    text.append(Written(folder, path, relative, style));
  }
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

// The position of the first control character (below 0x20) at or after `from`, or npos.
// Eight bytes are looked at together: playlists are long, and their control characters are
// few (line ends, now and then a tab).
size_t NextControl(std::string_view text, size_t from) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  for (; from + 8 <= text.size(); from += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    // A byte below 0x20 borrows into its high bit; bytes from 0x80 up are masked out.
    if (((word - kOnes * 0x20) & ~word & kHighs) != 0) break;
  }
  for (; from < text.size(); ++from) {
    if (static_cast<unsigned char>(text[from]) < 0x20) return from;
  }
  return std::string_view::npos;
}

// Control characters other than tabs and line ends: no playlist holds them, while nearly any
// binary data does.
bool IsBinary(std::string_view text) {
  for (size_t at = NextControl(text, 0); at != std::string_view::npos;
       at = NextControl(text, at + 1)) {
    if (text[at] != '\t' && text[at] != '\r' && text[at] != '\n') return true;
  }
  return false;
}

// The length of the line that begins at `from`: up to the first CR or LF, or the end. A
// control character on the way that IsBinary counts sets `binary`.
size_t LineLength(std::string_view text, size_t from, bool& binary) {
  size_t at = NextControl(text, from);
  while (at != std::string_view::npos && text[at] != '\r' && text[at] != '\n') {
    if (text[at] != '\t') binary = true;
    at = NextControl(text, at + 1);
  }
  return (at == std::string_view::npos ? text.size() : at) - from;
}

// The first value of each key, keys compared without regard to ASCII letter case as the
// settings store compares them. Row numbers, the keys a saved list has, are looked up by
// number; any other key (a leading zero, a sign, letters) by its upper-case text, so the two
// kinds never meet.
class FirstValues {
 public:
  // Numbers up to about a quarter of the text's size are indexed by number: a row takes at
  // least four bytes, so a saved list's keys stay below that.
  explicit FirstValues(size_t text_size) : number_limit_(text_size / 4 + 64) {}

  // Keeps `value` for `key` unless the key came before; returns the value kept for the key.
  std::string_view Add(std::string_view key, std::string_view value) {
    if (const std::optional<size_t> number = Number(key)) {
      if (*number >= by_number_.size())
        by_number_.resize(std::max(*number + 1, by_number_.size() * 2));
      std::string_view& kept = by_number_[*number];
      if (kept.data() == nullptr) kept = value;
      return kept;
    }
    return others_.try_emplace(AsciiUpper(key), value).first->second;
  }

  std::optional<std::string_view> Find(std::string_view key) const {
    if (const std::optional<size_t> number = Number(key)) {
      if (*number < by_number_.size() && by_number_[*number].data() != nullptr) {
        return by_number_[*number];
      }
      return std::nullopt;
    }
    const auto it = others_.find(AsciiUpper(key));
    return it == others_.end() ? std::nullopt : std::optional<std::string_view>(it->second);
  }

 private:
  // The number `key` spells in decimal without a leading zero, when below the limit.
  std::optional<size_t> Number(std::string_view key) const {
    if (key.empty() || key.size() > 9 || (key[0] == '0' && key.size() > 1)) return std::nullopt;
    size_t number = 0;
    for (const char c : key) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<size_t>(c - '0');
    }
    return number < number_limit_ ? std::optional<size_t>(number) : std::nullopt;
  }

  size_t number_limit_;
  // Views into the text; one without data marks a number not seen (a value read from the
  // text always points into it, even when empty).
  std::vector<std::string_view> by_number_;
  std::unordered_map<std::string, std::string_view> others_;
};

// The rows of an ".mpl" text, read by the rules of the settings store without building one:
// lines end at CR, LF or CR LF; blank lines and lines led by ";" are skipped; the first
// section of each name counts, names compared without regard to case. Each line of "Media
// files" is a row keyed by the text before its "=" (a line without one has the empty key)
// and takes, from either section, the value of the first line of that key.
struct MplRows {
  bool binary = false;       // IsBinary(text), found on the way
  bool has_section = false;  // a section of the format, even an empty one
  std::vector<std::pair<std::string_view, std::string_view>> rows;  // media, subtitle
};

MplRows ReadMplRows(std::string_view text) {
  MplRows result;
  FirstValues media(text.size()), subtitles(text.size());
  struct MediaLine {
    std::string_view key, value;
    bool keyed;
  };
  std::vector<MediaLine> lines;
  enum class Section { kOther, kMedia, kSubtitles } current = Section::kOther;
  bool media_seen = false, subtitles_seen = false;
  size_t start = 0;
  while (start < text.size()) {
    // The line ends at the first CR or LF; a CR right before an LF ends it with the LF.
    const std::string_view line = text.substr(start, LineLength(text, start, result.binary));
    start += line.size();
    if (start < text.size()) start += text.substr(start).starts_with("\r\n") ? 2 : 1;

    if (line.empty() || line.front() == ';') continue;
    if (IsSectionHeader(line)) {
      const std::string_view name = line.substr(1, line.size() - 2);
      current = Section::kOther;
      if (EqualsIgnoringCase(name, kMediaSection)) {
        if (!media_seen) current = Section::kMedia;
        media_seen = result.has_section = true;
      } else if (EqualsIgnoringCase(name, kSubtitleSection)) {
        if (!subtitles_seen) current = Section::kSubtitles;
        subtitles_seen = result.has_section = true;
      } else if (EqualsIgnoringCase(name, "Settings")) {
        result.has_section = true;
      }
      continue;
    }
    if (current == Section::kOther) continue;
    const size_t equals = line.find('=');
    const std::string_view key = line.substr(0, equals == std::string_view::npos ? 0 : equals);
    if (current == Section::kSubtitles) {
      if (equals != std::string_view::npos) subtitles.Add(key, line.substr(equals + 1));
    } else if (equals == std::string_view::npos) {
      lines.push_back({key, {}, false});  // its value is known once every line is read
    } else {
      lines.push_back({key, media.Add(key, line.substr(equals + 1)), true});
    }
  }
  result.rows.reserve(lines.size());
  for (const MediaLine& line : lines) {
    result.rows.emplace_back(line.keyed ? line.value : media.Find(line.key).value_or(""),
                             subtitles.Find(line.key).value_or(""));
  }
  return result;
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
    // line needs looking up, and a long list saves in two passes over the rows into one text.
    text = "[Settings]\r\nVersion=ORV " + options.program_version + "\r\n\r\n";
    size_t size = text.size() + 40;
    for (const PlaylistItem& row : playlist.Rows()) {
      size += row.MediaPath.size() + row.SubtitlePath.size() + 24;
    }
    text.reserve(size);
    for (const bool subtitles : {false, true}) {
      const size_t section = text.size();
      text.append("[").append(subtitles ? kSubtitleSection : kMediaSection).append("]\r\n");
      const size_t empty = text.size();
      int written = 0;
      for (const PlaylistItem& row : playlist.Rows()) {
        if (!FitsOnALine(row, true)) continue;
        const int key = written++;
        if (subtitles && row.SubtitlePath.empty()) continue;
        char digits[16];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, key).ptr).append("=");
        // A DVD row's second entry is its device, kept as it stands.
        if (!subtitles) {
          AppendWritten(text, folder, row.MediaPath, relative, style);
        } else {
          AppendWritten(text, folder, row.SubtitlePath, relative && !IsDvdMedia(row.MediaPath),
                        style);
        }
        text.append("\r\n");
      }
      // A section without lines is left out.
      if (text.size() == empty) {
        text.resize(section);
      } else {
        text.append("\r\n");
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

PlaylistFileEntries ReadPlaylistEntries(
    const std::string& file_name, const PlaylistFileOptions& options,
    const std::function<void(PlaylistFileEntries::Outcome)>& checked) {
  using Outcome = PlaylistFileEntries::Outcome;
  const PathStyle style = options.style;
  const auto failed = [&](Outcome outcome) {
    if (checked) checked(outcome);
    return PlaylistFileEntries{outcome, false, {}, style};
  };
  PlaylistFileEntries read;
  read.style = style;
  const std::optional<std::string> file = ReadWholeFile(file_name);
  // A missing ".mpl" would empty the playlist; like any unreadable file it changes nothing.
  if (!file) return failed(Outcome::kCannotOpen);
  // Old editors end a text with an end-of-file mark, which is no part of the list.
  std::string_view text = *file;
  if (text.ends_with('\x1A')) text.remove_suffix(1);
  // Data that is no playlist at all, chosen by mistake, leaves the rows as they are (an
  // ".mpl" finds out as it reads its lines).
  const bool mpl_file = Extension(file_name, style) == ".MPL";
  if (!mpl_file && IsBinary(text)) return failed(Outcome::kNotAPlaylist);
  const std::string folder(FolderPart(Absolute(file_name, style), style));
  std::vector<PlaylistItem>& rows = read.rows;
  if (mpl_file) {
    const MplRows mpl = ReadMplRows(text);
    if (mpl.binary || (!Trim(text).empty() && !mpl.has_section)) {
      return failed(Outcome::kNotAPlaylist);
    }
    if (checked) checked(Outcome::kRows);
    rows.reserve(mpl.rows.size());
    for (const auto& [media, subtitle] : mpl.rows) {
      // A DVD row's second entry is its device, kept as written; most rows have none.
      rows.push_back(MakePlaylistItem(Read(folder, media, style),
                                      subtitle.empty() || IsDvdMedia(media)
                                          ? std::string(subtitle)
                                          : Read(folder, subtitle, style),
                                      style));
    }
    read.replaces = true;
  } else {
    if (checked) checked(Outcome::kRows);
    for (const std::string_view line : SplitLineViews(text)) {
      if (Trim(line).starts_with('#')) continue;
      rows.push_back(MakePlaylistItem(Read(folder, line, style), std::string(), style));
    }
  }
  return read;
}

std::string TakePlaylistEntries(Playlist& playlist, PlaylistFileEntries read,
                                const std::string& file_name) {
  switch (read.outcome) {
    case PlaylistFileEntries::Outcome::kCannotOpen:
      return "Cannot open file " + file_name + ".";
    case PlaylistFileEntries::Outcome::kNotAPlaylist:
      return NotAPlaylist(file_name);
    case PlaylistFileEntries::Outcome::kRows:
      break;
  }
  if (read.replaces) playlist.ClearPlaylist();
  playlist.AddRows(std::move(read.rows), read.style);
  return {};
}

std::string LoadPlaylist(Playlist& playlist, const std::string& file_name,
                         const PlaylistFileOptions& options) {
  return TakePlaylistEntries(playlist, ReadPlaylistEntries(file_name, options), file_name);
}

bool DefaultPlaylist::Exists(const DataFolders& folders) {
  return FileExists(DataFilePath(folders, kDefaultPlaylist, true)) ||
         FileExists(DataFilePath(folders, kDefaultPlaylist, false));
}

DefaultPlaylistFile DefaultPlaylist::Read(
    const DataFolders& folders, const PlaylistFileOptions& options,
    const std::function<void(const DefaultPlaylistFile&)>& checked) {
  DefaultPlaylistFile file;
  const auto found = [&]() -> const DefaultPlaylistFile& {
    if (checked) checked(file);
    return file;
  };
  file.in_profile = true;
  RemoveStaleSaves(folders, kDefaultPlaylist);
  file.path = DataFilePath(folders, kDefaultPlaylist, true);
  if (!FileExists(file.path)) {
    file.path = DataFilePath(folders, kDefaultPlaylist, false);
    file.in_profile = false;
    if (!FileExists(file.path)) {
      file.path.clear();
      return found();
    }
  }
  int error = 0;
  if (!OpenForReading(file.path, &error) && !IsNotFoundError(error)) {
    file.read_error = error;
    return found();
  }
  file.read = ReadPlaylistEntries(file.path, options, [&](PlaylistFileEntries::Outcome outcome) {
    file.read.outcome = outcome;
    found();
  });
  return file;
}

std::string DefaultPlaylist::Take(Playlist& playlist, DefaultPlaylistFile file) {
  PlaylistInProfile = file.in_profile;
  PlaylistUnreadable = file.read_error != 0;
  if (file.path.empty()) return {};
  if (PlaylistUnreadable) return UnreadableDataFileMessage(file.path, file.read_error);
  return TakePlaylistEntries(playlist, std::move(file.read), file.path);
}

std::string DefaultPlaylist::LoadDefaultPlaylist(Playlist& playlist, const DataFolders& folders,
                                                 const PlaylistFileOptions& options) {
  return Take(playlist, Read(folders, options));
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
