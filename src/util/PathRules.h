// Path rules written once for both path styles: the POSIX style, and the Windows style
// (backslashes, drive letters, \\server\share roots). The program runs with its system's own
// style; both stay testable everywhere.
#pragma once

#include <string>
#include <string_view>

namespace orv {

enum class PathStyle { kPosix, kWindows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

char PathDelimiter(PathStyle style = kNativePathStyle);

// Everything up to and including the last delimiter (Windows: also a drive colon).
std::string_view FolderPart(std::string_view path, PathStyle style = kNativePathStyle);
// Everything after the last delimiter (Windows: also a drive colon).
std::string_view FileNamePart(std::string_view path, PathStyle style = kNativePathStyle);
// The file name's extension from its last dot, dot included; empty when there is none.
std::string_view FileExtension(std::string_view path, PathStyle style = kNativePathStyle);
// The path with one delimiter at its end (an empty path stays empty).
std::string IncludeTrailingDelimiter(std::string_view path, PathStyle style = kNativePathStyle);

// The root a path hangs from: "C:" or "\\server\share" on Windows, "/" for an absolute POSIX
// path; empty for anything else.
std::string_view DrivePart(std::string_view path, PathStyle style = kNativePathStyle);

// `path` written relative to `folder` (which ends with a delimiter). A path on another
// drive, or with no drive at all (a URL, a relative text), comes back unchanged. Folder
// names compare without case on Windows and with case on POSIX.
std::string RelativeTo(std::string_view folder, std::string_view path,
                       PathStyle style = kNativePathStyle);

// `entry` made absolute against `folder` (which ends with a delimiter), with "." and ".."
// resolved lexically; on Windows "/" counts as "\" and an entry starting with one "\" hangs
// from the folder's drive. An empty entry stays empty.
std::string FullPath(std::string_view folder, std::string_view entry,
                     PathStyle style = kNativePathStyle);

// The working folder Windows keeps for a drive beside the current one ("D:" gives
// "D:\films"); empty when it keeps none for that drive.
using DriveFolderLookup = std::string (*)(std::string_view drive);

// `name` made absolute against `folder` (the working folder) the way the system reads a name
// there, with "." and ".." left for the system (a link on the way gives ".." its meaning);
// only "./" in front is taken off. A name that is absolute already, and any name when
// `folder` is empty, stays as it is. Windows: "/" counts as "\"; "C:\x", "\\server\share",
// "\\?\" and "\\.\" names are absolute; "\x" hangs from the folder's drive or share; "C:x"
// counts from the folder when that is on drive C, else from the working folder
// `drive_folder` gives for C, else from the root of C.
std::string AnchoredPath(std::string_view folder, std::string_view name,
                         PathStyle style = kNativePathStyle,
                         DriveFolderLookup drive_folder = nullptr);

}  // namespace orv
