// The one way every file is read and the one writer every saved file goes through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

// Owns an open descriptor and closes it on every path.
class FileHandle {
 public:
  explicit FileHandle(int fd = -1) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The read error of something that exists but is not a regular file (a FIFO, a device, a
// socket); a folder gives EISDIR.
inline constexpr int kNotRegularFile = -1;

// Opens a regular file for reading. The open never waits: a FIFO without a writer or a device
// would otherwise hold the caller (and the window) for as long as nobody answers. Anything that
// is not a regular file is refused. On failure the handle is empty and `error` holds the errno
// value or kNotRegularFile.
FileHandle OpenForReading(const std::string& path, int* error);

struct FileBytes {
  std::optional<std::string> bytes;  // nullopt when the file could not be read
  int error = 0;                     // why not: an errno value or kNotRegularFile

  // Nothing is there to read (a dangling link included); any other failure means a file that
  // exists and cannot be read.
  bool Missing() const;
};

// The whole file, through OpenForReading.
FileBytes ReadFileBytes(const std::string& path);
// The file's bytes; nullopt when it is missing, not a regular file, or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The reason for a failed read as the system words it, with a trailing line break.
std::string ReadErrorText(int error);

bool FileExists(const std::string& path);
// Anything at all at `path`, a folder or a dangling link included.
bool PathExists(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a crash
// leaves either the old or the new file whole, never a truncated one; the folder is synced
// after the rename so that the new name survives a power loss. The temporary file has no name
// until it is complete where the system allows, and temporaries that a killed save left beside
// `path` are removed. Missing folders on the way are created (mode 0700). A symbolic link at
// `path` keeps pointing at the file it names, which receives the new content; an existing file
// keeps its permission bits. An existing file that this user may not write is not replaced: the
// save fails with EACCES, as writing it in place would. A FIFO, device or socket at `path` (or
// behind its link) is never replaced either: EINVAL.
// Returns 0 on success, else the errno value of the failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// Removes the temporaries beside `path` (or beside the file its link names) that saves killed
// before their rename left behind; those of a save still under way are kept. A save does this
// itself, but a file that is not saved again (a default playlist that is deleted instead)
// would keep them, so the program also clears them when it opens its data files.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace orv
