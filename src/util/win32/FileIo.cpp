#include "util/FileIo.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <random>

#include "util/TemporaryNames.h"
#include "util/Text.h"
#include "util/WideText.h"

namespace orv {
namespace {

int LastError() { return static_cast<int>(GetLastError()); }

HANDLE OsHandle(const FileHandle& file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file.get()));
}

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

// A folder as the system reports it, in UTF-8: a root keeps its backslash ("C:\"), no other
// folder has one.
std::string FolderText(std::wstring folder) {
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return Narrow(folder);
}

// Everything up to and including the last delimiter or drive colon.
std::string FolderOf(const std::string& path) {
  const size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

int CreateFolders(const std::string& folder) {
  if (folder.empty()) return 0;
  std::string bare = folder;
  while (bare.size() > 1 && IsDelimiter(bare.back())) bare.pop_back();
  // A drive ("C:") or a root is there or is not; it is never made.
  if (bare.empty() || bare.back() == ':' || IsDelimiter(bare.back())) return 0;
  const DWORD attributes = Attributes(bare);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ERROR_PATH_NOT_FOUND;
  }
  const size_t parent = bare.find_last_of("\\/:");
  if (parent != std::string::npos) {
    if (const int error = CreateFolders(bare.substr(0, parent + 1))) return error;
  }
  if (!CreateDirectoryW(Widen(bare).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return LastError();
  }
  return 0;
}

// The handle opened only to ask what kind of thing is at a path: it neither reads nor writes,
// so it waits for nothing and keeps nobody out.
HANDLE OpenToInspect(const std::string& path) {
  return CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::string RandomSuffix() {
  static std::random_device device;
  std::array<unsigned char, kTempSuffixLength> random{};
  for (unsigned char& byte : random) byte = static_cast<unsigned char>(device());
  return TemporarySuffix(random);
}

// A temporary that a save still writes is open without delete sharing, so only those that no
// process holds (left by a killed save) can be deleted.
void RemoveStaleTemporaries(const std::string& folder, std::string_view base) {
  WIN32_FIND_DATAW found{};
  const std::wstring pattern = Widen(folder + "." + std::string(base) + ".*");
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Narrow(found.cFileName);
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !IsTemporaryOf(name, base)) {
      continue;
    }
    DeleteFileW(Widen(folder + name).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 24));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

// Writes `bytes` to a new temporary beside the target and flushes it to the disk; its name
// goes to `name`. The handle is closed before the rename, which Windows refuses on an open file.
int WriteTemporary(const std::string& folder, const std::string& base, std::string_view bytes,
                   DWORD attributes, std::string* name) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    *name = folder + "." + base + "." + RandomSuffix();
    file = CreateFileW(Widen(*name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (file == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;
  int error = WriteAll(file, bytes);
  if (error == 0 && !FlushFileBuffers(file)) error = LastError();
  CloseHandle(file);
  if (error != 0) DeleteFileW(Widen(*name).c_str());
  return error;
}

// Puts the temporary in the target's place, written through to the disk. ReplaceFileW would
// keep more of the old file, but where the old file is held open it leaves a backup of its own
// behind; the move either replaces the file or fails.
int PutInPlace(const std::string& temporary, const std::string& target) {
  if (MoveFileExW(Widen(temporary).c_str(), Widen(target).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return LastError();
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) _close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileHandle OpenForReading(const std::string& path, int* error) {
  // Others may go on writing, renaming or deleting the file while it is read.
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = LastError();
    return FileHandle();
  }
  // A pipe, a console or a serial port would hold every read until somebody answers.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *error = kNotRegularFile;
    return FileHandle();
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    *error = ERROR_TOO_MANY_OPEN_FILES;
    return FileHandle();
  }
  *error = 0;
  return FileHandle(fd);
}

std::optional<uint64_t> FileSize(const FileHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(OsHandle(file), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::optional<size_t> ReadAt(const FileHandle& file, uint64_t offset, char* buffer, size_t size,
                             int* error) {
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 24));
    DWORD got = 0;
    if (!ReadFile(OsHandle(file), buffer + done, chunk, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      if (error != nullptr) *error = LastError();
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

FileKind KindOf(const std::string& path, int* error) {
  const HANDLE file = OpenToInspect(path);
  if (file == INVALID_HANDLE_VALUE) {
    if (IsNotFoundError(LastError())) return FileKind::kMissing;
    if (error != nullptr) *error = LastError();
    return FileKind::kUnknown;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  FileKind kind = FileKind::kOther;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information)) {
    kind = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::kFolder
                                                                   : FileKind::kRegular;
  }
  CloseHandle(file);
  return kind;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  const HANDLE file = OpenToInspect(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  std::optional<FileStamp> stamp;
  if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
      !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    stamp = FileStamp{
        (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
        static_cast<int64_t>(
            (static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
            information.ftLastWriteTime.dwLowDateTime)};
  }
  CloseHandle(file);
  return stamp;
}

bool IsExecutable(const std::string& path) {
  if (!FileExists(path)) return false;
  const size_t dot = path.find_last_of(".\\/:");
  if (dot == std::string::npos || path[dot] != '.') return false;
  const std::string extension = AsciiLower(std::string_view(path).substr(dot));
  return extension == ".exe" || extension == ".com" || extension == ".bat" || extension == ".cmd";
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Widen(path).c_str()) != 0; }

std::string CurrentFolder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring folder(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, folder.data());
  if (written == 0 || written >= length) return {};
  folder.resize(written);
  return FolderText(std::move(folder));
}

std::string DriveFolder(std::string_view drive) {
  // The bare drive reads as its working folder: the one kept in the environment as "=D:"
  // (where a command prompt leaves it for what it starts), else the drive's root.
  const std::wstring name = Widen(drive);
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring folder(length, L'\0');
  const DWORD written = GetFullPathNameW(name.c_str(), length, folder.data(), nullptr);
  if (written == 0 || written >= length) return {};
  folder.resize(written);
  return FolderText(std::move(folder));
}

std::vector<std::string> VisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  const std::string prefix =
      folder.empty() || IsDelimiter(folder.back()) || folder.back() == ':' ? folder : folder + "\\";
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(Widen(prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  constexpr DWORD kUnlisted =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if (!(found.dwFileAttributes & kUnlisted)) names.push_back(Narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string folder = FolderOf(path);
  const std::string base = path.substr(folder.size());
  if (base.empty()) return kErrorIsFolder;
  if (const int error = CreateFolders(folder)) return error;

  const DWORD attributes = Attributes(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kErrorIsFolder;
    // A read-only file stays as it is, as one that this user may not write does on POSIX:
    // replacing it would defeat what its owner asked for.
    if (attributes & FILE_ATTRIBUTE_READONLY) return kErrorAccessDenied;
    // A device name (NUL, COM1, ...) or a pipe is never replaced by a file.
    if (KindOf(path) != FileKind::kRegular) return kErrorInvalid;
  }

  RemoveStaleTemporaries(folder, base);
  // The file keeps its hidden, system and indexing attributes.
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD kept = exists ? attributes & kKept : 0;
  std::string temporary;
  if (const int error =
          WriteTemporary(folder, base, bytes, kept ? kept : FILE_ATTRIBUTE_NORMAL, &temporary)) {
    return error;
  }
  const int error = PutInPlace(temporary, path);
  if (error != 0) DeleteFileW(Widen(temporary).c_str());
  return error;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string folder = FolderOf(path);
  RemoveStaleTemporaries(folder, std::string_view(path).substr(folder.size()));
}

}  // namespace orv
