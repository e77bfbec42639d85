#include "settings/posix/SharedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "util/FileIo.h"
#include "util/posix/FileSteps.h"

namespace orv {
namespace {

// Another program that rewrites the file without pause could keep an edit waiting forever.
constexpr int kTries = 1000;

struct Bytes {
  int error = 0;
  std::optional<std::string> bytes;  // nullopt: no file
};

Bytes ReadCurrent(const std::string& path) {
  FileBytes read = ReadFileBytes(path);
  if (read.bytes) return {0, std::move(read.bytes)};
  if (read.Missing()) return {};
  return {read.error == kNotRegularFile || read.error == 0 ? EINVAL : read.error, std::nullopt};
}

// A file beside the target under the atomic writer's temporary name, locked while it lives,
// so that one a killed edit leaves behind is cleared by the next save; removed at the end.
class Staged {
 public:
  Staged(const std::string& folder, const std::string& base)
      : name_(folder + "." + base + ".XXXXXX") {
    fd_ = FileHandle(::mkostemp(name_.data(), O_CLOEXEC));
    if (!fd_) {
      error_ = errno;
      name_.clear();
    } else if (::flock(fd_.get(), LOCK_EX) != 0) {
      error_ = errno;
    }
  }
  ~Staged() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;

  int error() const { return error_; }
  const std::string& name() const { return name_; }
  // The name is the target's now.
  void Release() { name_.clear(); }

  // The new bytes, with the permission bits of the file they replace (`old`).
  int Fill(std::string_view bytes, const struct stat* old) {
    mode_t mode = 0;
    if (old != nullptr) {
      mode = old->st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_.get(), mode) != 0) return errno;
    if (const int error = WriteAll(fd_.get(), bytes)) return error;
    return ::fsync(fd_.get()) == 0 ? 0 : errno;
  }

 private:
  std::string name_;
  FileHandle fd_;
  int error_ = 0;
};

// One attempt to put `result` in place of `expected`. When another program's bytes were
// found instead, `found` holds them and `now` what the file holds after the attempt.
struct Attempt {
  int error = 0;
  bool changed = false;
  std::optional<std::string> found;
  std::optional<std::string> now;
};

Attempt Failed(int error) {
  Attempt attempt;
  attempt.error = error;
  return attempt;
}

Attempt Changed(std::optional<std::string> found, std::optional<std::string> now) {
  return {0, true, std::move(found), std::move(now)};
}

Attempt Replace(const std::string& target, const std::string& folder, const std::string& base,
                const std::optional<std::string>& result,
                const std::optional<std::string>& expected) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return Failed(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return Failed(EINVAL);
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return Failed(errno);

  Staged staged(folder, base);
  if (staged.error() != 0) return Failed(staged.error());
  if (result) {
    if (const int error = staged.Fill(*result, exists ? &old : nullptr)) return Failed(error);
  }
  // Read again just before the swap: the edit may be out of date already.
  Bytes current = ReadCurrent(target);
  if (current.error != 0) return Failed(current.error);
  if (current.bytes != expected) return Changed(current.bytes, current.bytes);

  if (!result) {
    // The file is moved aside and compared there, so that bytes another program wrote in the
    // meantime are found rather than deleted unseen.
    if (::rename(target.c_str(), staged.name().c_str()) != 0) {
      return errno == ENOENT ? Changed(std::nullopt, std::nullopt) : Failed(errno);
    }
    Bytes removed = ReadCurrent(staged.name());
    if (removed.bytes == expected) return {};
    return Changed(removed.bytes, std::nullopt);
  }
  if (!expected) {
    // A link makes the file only while there still is none.
    if (::link(staged.name().c_str(), target.c_str()) == 0) return {};
    if (errno == EEXIST) {
      current = ReadCurrent(target);
      if (current.error != 0) return Failed(current.error);
      return Changed(current.bytes, current.bytes);
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return Failed(errno);
  } else if (::renameat2(AT_FDCWD, staged.name().c_str(), AT_FDCWD, target.c_str(),
                         RENAME_EXCHANGE) == 0) {
    // The staged name holds the replaced file now: it must be the one the edit was made from.
    Bytes replaced = ReadCurrent(staged.name());
    if (replaced.bytes == expected) return {};
    // Another program wrote in between. Its file goes back at once, before that program (or
    // another) can read ours and build on it, and the edit is made again on top of it.
    if (::renameat2(AT_FDCWD, staged.name().c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) !=
        0) {
      return Changed(replaced.bytes, result);
    }
    Bytes swapped = ReadCurrent(staged.name());
    if (swapped.bytes == result) return Changed(replaced.bytes, replaced.bytes);
    // Yet another write came between the two swaps: the newest bytes are the ones to edit.
    return Changed(swapped.bytes, replaced.bytes);
  } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return Failed(errno);
  }
  // A file system without links or swaps: a plain rename, checked only beforehand.
  if (::rename(staged.name().c_str(), target.c_str()) != 0) return Failed(errno);
  staged.Release();
  return {};
}

}  // namespace

int EditSharedFile(const std::string& path, const SharedFileEdit& edit) {
  const std::string target = SaveTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = target.substr(folder.size());

  Bytes read = ReadCurrent(target);
  if (read.error != 0) return read.error;
  std::optional<std::string> from = std::move(read.bytes);  // what the edit is made on
  std::optional<std::string> on_disk = from;                // what the file holds
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::optional<std::string> result;
    if (const int status = edit(from, result)) return status;
    if (result == on_disk) return 0;
    if (const int error = CreateFolders(folder)) return error;
    Attempt done = Replace(target, folder, base, result, on_disk);
    if (done.error != 0) return done.error;
    if (!done.changed) {
      SyncFolder(folder);
      return 0;
    }
    from = std::move(done.found);
    on_disk = std::move(done.now);
  }
  return EBUSY;
}

}  // namespace orv
