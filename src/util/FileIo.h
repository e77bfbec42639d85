// The one way every file is read and the one writer every saved file goes through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/System.h"

namespace orv {

// Owns an open descriptor and closes it on every path. On Windows too it is a C library
// descriptor (over the system's handle), so that the C library can take a file over.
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
// socket, a pipe); a folder gives kErrorIsFolder. Errors are the system's codes (System.h).
inline constexpr int kNotRegularFile = -1;

// Opens a regular file for reading. The open never waits: a FIFO without a writer or a device
// would otherwise hold the caller (and the window) for as long as nobody answers. Anything that
// is not a regular file is refused. On failure the handle is empty and `error` holds the
// system's error code or kNotRegularFile. Reads are binary: every byte comes back as it is.
FileHandle OpenForReading(const std::string& path, int* error);

struct FileBytes {
  std::optional<std::string> bytes;  // nullopt when the file could not be read
  int error = 0;                     // why not: a system error code or kNotRegularFile

  // Nothing is there to read (a dangling link included); any other failure means a file that
  // exists and cannot be read.
  bool Missing() const;
};

// The whole file, through OpenForReading.
FileBytes ReadFileBytes(const std::string& path);
// The file's bytes; nullopt when it is missing, not a regular file, or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The file's size; nullopt when the system cannot tell.
std::optional<uint64_t> FileSize(const FileHandle& file);
// Reads up to `size` bytes at `offset`, fewer only where the file ends; nullopt on an error,
// whose code goes to `error`. Where the file position is afterwards is not to be relied on.
std::optional<size_t> ReadAt(const FileHandle& file, uint64_t offset, char* buffer, size_t size,
                             int* error = nullptr);

// The reason for a failed read as the system words it, with a trailing line break.
std::string ReadErrorText(int error);

bool FileExists(const std::string& path);
// Anything at all at `path`, a folder or a dangling link included.
bool PathExists(const std::string& path);

enum class FileKind { kMissing, kRegular, kFolder, kOther, kUnknown };
// What is at `path`, behind a link where there is one. kUnknown when the system cannot say,
// with its error code in `error`.
FileKind KindOf(const std::string& path, int* error = nullptr);

// What tells one version of a file from another without reading it: its size and the time
// it was last written (in the system's own units), behind a link where there is one.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at `path`; nullopt when there is none or the system cannot
// tell.
std::optional<FileStamp> StampOf(const std::string& path);

// Whether `path` is a regular file (behind a link where there is one) that the system would
// start as a program: POSIX, by its execute permission for this user; Windows, by its
// extension (.exe, .com, .bat, .cmd).
bool IsExecutable(const std::string& path);

// Deletes the file; false when it could not be deleted (or was not there).
bool RemoveFile(const std::string& path);

// The working folder, without a trailing delimiter; empty when the system cannot tell.
std::string CurrentFolder();

// The working folder the system keeps for `drive` ("D:"), without a trailing delimiter but
// at a root; empty where the system has no drives or cannot tell (a DriveFolderLookup).
std::string DriveFolder(std::string_view drive);

// The names of the files a listing of `folder` shows: neither folders nor hidden files (on
// POSIX a name led by '.', on Windows the hidden and system attributes). In no set order.
std::vector<std::string> VisibleFiles(const std::string& folder);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a crash
// leaves either the old or the new file whole, never a truncated one; the folder is synced
// after the rename so that the new name survives a power loss. The temporary file has no name
// until it is complete where the system allows, and temporaries that a killed save left beside
// `path` are removed. Missing folders on the way are created (mode 0700).
// POSIX: a symbolic link at `path` keeps pointing at the file it names, which receives the new
// content; an existing file keeps its permission bits.
// Windows: an existing file keeps its hidden and system attributes; a file that another program
// holds open without letting it be replaced is not replaced, and the save fails.
// An existing file that this user may not write (Windows: a read-only file) is not replaced:
// the save fails with kErrorAccessDenied, as writing it in place would. A FIFO, device or
// socket at `path` (or behind its link) is never replaced either: kErrorInvalid.
// Returns 0 on success, else the system's error code of the failure.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// Removes the temporaries beside `path` (or beside the file its link names) that saves killed
// before their rename left behind; those of a save still under way are kept. A save does this
// itself, but a file that is not saved again (a default playlist that is deleted instead)
// would keep them, so the program also clears them when it opens its data files.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace orv
