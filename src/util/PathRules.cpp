#include "util/PathRules.h"

#include <vector>

#include "util/Text.h"

namespace orv {
namespace {

bool IsDelimiter(char c, PathStyle style) {
  return style == PathStyle::kWindows ? c == '\\' : c == '/';
}

// Delimiter or drive colon: where a file name starts after.
bool EndsFolder(char c, PathStyle style) {
  return IsDelimiter(c, style) || (style == PathStyle::kWindows && c == ':');
}

size_t NameStart(std::string_view path, PathStyle style) {
  for (size_t i = path.size(); i > 0; --i) {
    if (EndsFolder(path[i - 1], style)) return i;
  }
  return 0;
}

std::vector<std::string_view> SplitNames(std::string_view text, PathStyle style) {
  std::vector<std::string_view> names;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsDelimiter(text[i], style)) {
      if (i > start) names.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

// An absolute POSIX path without empty, "." or ".." names (a trailing "/" aside) is already
// its own full form; long playlists are made of such paths, so they skip the resolving.
bool IsPlainFullPath(std::string_view path) {
  if (!path.starts_with('/')) return false;
  // Each name begins after a "/".
  for (size_t slash = 0; slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string_view rest = path.substr(slash + 1);
    if (rest.starts_with('/') || rest == "." || rest == ".." || rest.starts_with("./") ||
        rest.starts_with("../")) {
      return false;
    }
  }
  return true;
}

// Windows takes "/" for "\\" wherever a name is read.
bool IsAnyDelimiter(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::kWindows && c == '\\');
}

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "C:" of a name that begins with a drive letter; empty for any other.
std::string_view DriveLetterPart(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':' ? path.substr(0, 2)
                                                                      : std::string_view();
}

bool SameName(std::string_view a, std::string_view b, PathStyle style) {
  return style == PathStyle::kWindows ? EqualsIgnoringCase(a, b) : a == b;
}

}  // namespace

char PathDelimiter(PathStyle style) { return style == PathStyle::kWindows ? '\\' : '/'; }

std::string_view FolderPart(std::string_view path, PathStyle style) {
  return path.substr(0, NameStart(path, style));
}

std::string_view FileNamePart(std::string_view path, PathStyle style) {
  return path.substr(NameStart(path, style));
}

std::string_view FileExtension(std::string_view path, PathStyle style) {
  const std::string_view name = FileNamePart(path, style);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string IncludeTrailingDelimiter(std::string_view path, PathStyle style) {
  std::string result(path);
  if (!result.empty() && !IsDelimiter(result.back(), style)) result += PathDelimiter(style);
  return result;
}

std::string_view DrivePart(std::string_view path, PathStyle style) {
  if (style == PathStyle::kPosix) return path.starts_with('/') ? path.substr(0, 1) : "";
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  if (path.starts_with("\\\\")) {
    // \\server\share: up to the delimiter after the share name.
    const size_t server_end = path.find('\\', 2);
    if (server_end == std::string_view::npos) return path;
    const size_t share_end = path.find('\\', server_end + 1);
    return path.substr(0, share_end);
  }
  return {};
}

std::string RelativeTo(std::string_view folder, std::string_view path, PathStyle style) {
  const std::string_view folder_drive = DrivePart(folder, style);
  const std::string_view path_drive = DrivePart(path, style);
  if (folder_drive.empty() || path_drive.empty() || !EqualsIgnoringCase(folder_drive, path_drive)) {
    return std::string(path);
  }
  const auto folder_names =
      SplitNames(FolderPart(folder.substr(folder_drive.size()), style), style);
  const auto path_names = SplitNames(FolderPart(path.substr(path_drive.size()), style), style);
  size_t shared = 0;
  while (shared < folder_names.size() && shared < path_names.size() &&
         SameName(folder_names[shared], path_names[shared], style)) {
    ++shared;
  }
  std::string result;
  const char delimiter = PathDelimiter(style);
  for (size_t i = shared; i < folder_names.size(); ++i) result += std::string("..") + delimiter;
  for (size_t i = shared; i < path_names.size(); ++i) {
    result += path_names[i];
    result += delimiter;
  }
  result += FileNamePart(path, style);
  return result;
}

std::string FullPath(std::string_view folder, std::string_view entry, PathStyle style) {
  if (entry.empty()) return {};
  if (style == PathStyle::kPosix && IsPlainFullPath(entry)) return std::string(entry);
  std::string text(entry);
  std::string base(folder);
  if (style == PathStyle::kWindows) {
    for (char& c : text) c = c == '/' ? '\\' : c;
    for (char& c : base) c = c == '/' ? '\\' : c;
  }
  std::string joined;
  const bool full =
      style == PathStyle::kWindows
          ? (text.size() >= 3 && text[1] == ':' && text[2] == '\\') || text.starts_with("\\\\")
          : text.starts_with('/');
  if (full) {
    joined = text;
  } else if (style == PathStyle::kWindows && text.starts_with('\\')) {
    joined = std::string(DrivePart(base, style)) + text;
  } else {
    joined = IncludeTrailingDelimiter(base, style) + text;
  }

  // Resolve "." and ".." below the root; ".." never climbs above it.
  const std::string_view root = DrivePart(joined, style);
  const std::string_view rest = std::string_view(joined).substr(root.size());
  std::vector<std::string_view> names;
  for (const std::string_view name : SplitNames(rest, style)) {
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  const char delimiter = PathDelimiter(style);
  std::string result(root);
  for (const std::string_view name : names) {
    if (!result.empty() && !IsDelimiter(result.back(), style)) result += delimiter;
    result += name;
  }
  const bool trailing = !rest.empty() && IsDelimiter(rest.back(), style);
  if ((names.empty() || trailing) && (result.empty() || !IsDelimiter(result.back(), style))) {
    result += delimiter;
  }
  return result;
}

std::string AnchoredPath(std::string_view folder, std::string_view name, PathStyle style,
                         DriveFolderLookup drive_folder) {
  if (name.empty() || folder.empty()) return std::string(name);
  if (IsAnyDelimiter(name.front(), style)) {
    // Two delimiters: \\server\share, \\?\ and \\.\ on Windows; "//x" is "/x" on POSIX.
    if (style == PathStyle::kPosix || (name.size() > 1 && IsAnyDelimiter(name[1], style))) {
      return std::string(name);
    }
    return std::string(DrivePart(folder, style)) + std::string(name);
  }
  if (style == PathStyle::kWindows) {
    if (const std::string_view drive = DriveLetterPart(name); !drive.empty()) {
      const std::string_view rest = name.substr(drive.size());
      if (!rest.empty() && IsAnyDelimiter(rest.front(), style)) return std::string(name);
      // The folder may be written as a long path ("\\?\C:\x").
      const std::string_view plain_folder =
          folder.starts_with("\\\\?\\") ? folder.substr(4) : folder;
      if (EqualsIgnoringCase(DriveLetterPart(plain_folder), drive)) {
        return IncludeTrailingDelimiter(folder, style) + std::string(rest);
      }
      // Another drive counts from the folder the system keeps for it (a command prompt hands
      // each drive's last folder down to what it starts), as the starting program would read
      // the name itself; a drive without one counts from its root.
      std::string base = drive_folder != nullptr ? drive_folder(drive) : std::string();
      if (base.empty()) base = drive;
      return IncludeTrailingDelimiter(base, style) + std::string(rest);
    }
  }
  // "./x" is "x"; ".//x" too.
  while (name.size() >= 2 && name[0] == '.' && IsAnyDelimiter(name[1], style)) {
    name.remove_prefix(1);
    while (!name.empty() && IsAnyDelimiter(name.front(), style)) name.remove_prefix(1);
  }
  return IncludeTrailingDelimiter(folder, style) + std::string(name);
}

}  // namespace orv
