#include "util/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "util/TemporaryNames.h"
#include "util/posix/FileSteps.h"

namespace orv {
namespace {

std::string RandomSuffix() {
  std::array<unsigned char, kTempSuffixLength> random{};
  if (::getrandom(random.data(), random.size(), GRND_NONBLOCK) !=
      static_cast<ssize_t>(random.size())) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long seed =
        static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
    for (unsigned char& byte : random) {
      seed = seed * 6364136223846793005UL + 1442695040888963407UL;
      byte = static_cast<unsigned char>(seed >> 33);
    }
  }
  return TemporarySuffix(random);
}

// A writer holds an exclusive lock on its temporary until the rename, so a temporary whose
// lock can be taken belongs to a save that was killed. Only this user's files are touched.
void RemoveStaleTemporaries(const std::string& folder, std::string_view base) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    const std::string path = folder + entry->d_name;
    FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    if (!fd || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    // The name must still be the file that was locked.
    if (::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

// The temporary file of one save: unnamed while it is written where the system allows, locked
// for its whole life.
class TempFile {
 public:
  // An unnamed file in `folder` (O_TMPFILE), or a named one when `unnamed` is false.
  TempFile(const std::string& folder, const std::string& base, bool unnamed)
      : folder_(folder.empty() ? "./" : folder), base_(base) {
    if (unnamed) {
      fd_ = FileHandle(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    } else {
      name_ = folder_ + "." + base_ + "." + std::string(kTempSuffixLength, 'X');
      fd_ = FileHandle(::mkostemp(name_.data(), O_CLOEXEC));
      if (!fd_) name_.clear();
    }
    error_ = fd_ ? 0 : errno;
    if (fd_ && ::flock(fd_.get(), LOCK_EX) != 0) error_ = errno;
  }
  ~TempFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int error() const { return error_; }
  int fd() const { return fd_.get(); }

  // Gives an unnamed file its temporary name; 0 or the errno value.
  int Name() {
    if (!name_.empty()) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = folder_ + "." + base_ + "." + RandomSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // Renames the file over `target`; it then has no temporary name left to remove.
  int RenameTo(const std::string& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) return errno;
    name_.clear();
    return 0;
  }

 private:
  std::string folder_;
  std::string base_;
  std::string name_;
  FileHandle fd_;
  int error_ = 0;
};

// The content into `temp`, with the old file's owner and permission bits.
int FillTemporary(const TempFile& temp, std::string_view bytes, const struct stat* old) {
  mode_t mode = 0;
  if (old != nullptr) {
    // Where the system allows, the file stays with its owner and group (this user may be root,
    // or a member of the file's group).
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
      if (::fchown(temp.fd(), old->st_uid, old->st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            ::fchown(temp.fd(), static_cast<uid_t>(-1), old->st_gid);
      }
    }
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd(), mode) != 0) return errno;
  if (const int error = WriteAll(temp.fd(), bytes)) return error;
  if (::fsync(temp.fd()) != 0) return errno;
  return 0;
}

// Everything up to and including the last delimiter.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int CreateFolders(const std::string& folder) {
  if (folder.empty()) return 0;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const size_t slash = folder.find_last_of('/', folder.size() - 2);
  if (slash != std::string::npos && slash > 0) {
    if (const int error = CreateFolders(folder.substr(0, slash + 1))) return error;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

void SyncFolder(const std::string& folder) {
  const FileHandle fd(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder; the file itself is on disk already.
  if (fd) ::fsync(fd.get());
}

std::string SaveTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  }
  return path;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileHandle OpenForReading(const std::string& path, int* error) {
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    *error = errno;
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = errno;
    return FileHandle();
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    return FileHandle();
  }
  // Reads of a regular file then behave as usual.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  *error = 0;
  return fd;
}

std::optional<uint64_t> FileSize(const FileHandle& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::optional<size_t> ReadAt(const FileHandle& file, uint64_t offset, char* buffer, size_t size,
                             int* error) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(file.get(), buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error != nullptr) *error = errno;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

FileKind KindOf(const std::string& path, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileKind::kMissing;
    if (error != nullptr) *error = errno;
    return FileKind::kUnknown;
  }
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  return S_ISDIR(st.st_mode) ? FileKind::kFolder : FileKind::kOther;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
  return cwd;
}

std::string DriveFolder(std::string_view /*drive*/) { return {}; }

std::vector<std::string> VisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    // A link to a folder is a folder here too.
    if (::stat((prefix + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string target = SaveTarget(path);
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(folder.size());
  if (const int error = CreateFolders(folder)) return error;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return EISDIR;
  // A FIFO or a device (perhaps behind a link) is never replaced by a plain file.
  if (exists && !S_ISREG(old.st_mode)) return EINVAL;
  // A file locked against writing stays as it is: replacing it would defeat the lock (and
  // hand the file to this user).
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;

  RemoveStaleTemporaries(folder, base);
  int error = 0;
  for (const bool unnamed : {true, false}) {
    TempFile temp(folder, base, unnamed);
    error = temp.error();
    if (error == 0) error = FillTemporary(temp, bytes, exists ? &old : nullptr);
    if (error == 0) error = temp.Name();
    if (error == 0) error = temp.RenameTo(target);
    if (error == 0) {
      SyncFolder(folder);
      return 0;
    }
    // Without unnamed files here (or without /proc to name one), a named temporary serves.
    const bool retry = unnamed && (error == EOPNOTSUPP || error == EISDIR || error == EINVAL ||
                                   error == ENOENT || error == EPERM || error == EXDEV);
    if (!retry) return error;
  }
  return error;
}

void RemoveStaleTemporaries(const std::string& path) {
  const std::string target = SaveTarget(path);
  const std::string folder = FolderOf(target);
  RemoveStaleTemporaries(folder, std::string_view(target).substr(folder.size()));
}

}  // namespace orv
