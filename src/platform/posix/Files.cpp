#include "platform/Files.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "util/FileIo.h"
#include "util/PathRules.h"

namespace orv {
namespace {

// Makes `folder` (no trailing '/') unless it exists, and accepts it only when it is a real
// folder of this user that nobody else can enter. A link or a file of this user in its place
// is replaced; anything of another user is left alone and refused.
bool PrivateFolder(const std::string& folder) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || st.st_uid != ::getuid()) return false;
    if (S_ISDIR(st.st_mode)) {
      return (st.st_mode & 0077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
    }
    if (::unlink(folder.c_str()) != 0) return false;
  }
  return false;
}

// The same under `root`, which is made when missing (not its parent), as is each folder on
// the way, for this user alone.
bool PrivateFolderUnder(const std::string& root, const std::string& path) {
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return false;
  std::string folder = root;
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    folder += "/" + path.substr(from, slash - from);
    if (slash == std::string::npos) return PrivateFolder(folder);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    from = slash + 1;
  }
}

bool IsRemovableDevice(dev_t device) {
  const std::string base =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/";
  // A partition's flag lives with its disk, one folder up.
  for (const char* candidate : {"removable", "../removable"}) {
    const std::optional<std::string> flag = ReadWholeFile(base + candidate);
    if (flag && !flag->empty()) return flag->front() == '1';
  }
  return false;
}

}  // namespace

std::optional<std::string> PrivateTempFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const std::string folder = IncludeTrailingDelimiter(runtime) + "orvane";
    if (PrivateFolder(folder)) return folder + "/";
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = IncludeTrailingDelimiter(tmp && *tmp == '/' ? tmp : "/tmp");
  const std::string folder = root + "orvane-" + std::to_string(::getuid());
  if (PrivateFolder(folder)) return folder + "/";
  // Another user took the shared folder's name first: the user's own cache folder, which
  // nobody else can take. Every copy of this user comes to the same conclusion, so they still
  // find each other.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string cache_root;
  if (cache && *cache == '/') {
    cache_root = cache;
    while (cache_root.size() > 1 && cache_root.back() == '/') cache_root.pop_back();
  } else if (home && *home == '/') {
    cache_root = IncludeTrailingDelimiter(home) + ".cache";
  }
  if (!cache_root.empty() && PrivateFolderUnder(cache_root, "orvane/run")) {
    return cache_root + "/orvane/run/";
  }
  static std::once_flag said;
  std::call_once(said, [&folder] {
    std::fprintf(stderr,
                 "orv: no folder of this user alone can be had (neither %s nor one in the "
                 "cache folder): every start opens its own window, and ZIP subtitles cannot "
                 "be unpacked\n",
                 folder.c_str());
  });
  return std::nullopt;
}

bool IsLocalDisk(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  // A path that does not exist (yet) is judged by the nearest folder that does.
  std::string probe = path;
  struct statfs fs {};
  while (::statfs(probe.c_str(), &fs) != 0) {
    const size_t slash = probe.find_last_of('/', probe.size() > 1 ? probe.size() - 2 : 0);
    if (slash == std::string::npos || probe == "/") return false;
    probe = slash == 0 ? "/" : probe.substr(0, slash);
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return true;
    case 0xEF53:      // ext2/3/4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // vfat
    case 0x2011BAB0:  // exfat
    case 0x5346544E:  // ntfs
      break;
    default:
      return false;  // nfs, cifs, smb3, fuse mounts (sshfs, ...), iso9660, udf, unknown
  }
  struct stat st {};
  if (::stat(probe.c_str(), &st) != 0) return false;
  return !IsRemovableDevice(st.st_dev);
}

}  // namespace orv
