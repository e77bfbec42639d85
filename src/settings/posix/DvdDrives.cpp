#include "settings/DvdDrives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "util/FileIo.h"

namespace orv {
namespace {

constexpr std::string_view kDrivePrefix = "sr";

bool IsDriveName(std::string_view name) {
  if (name.size() <= kDrivePrefix.size() || name.substr(0, kDrivePrefix.size()) != kDrivePrefix) {
    return false;
  }
  return std::all_of(name.begin() + kDrivePrefix.size(), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The drive number as digits without leading zeros, so that numbers of any length compare
// by length first and then by text.
std::string_view DriveNumber(std::string_view name) {
  std::string_view digits = name.substr(kDrivePrefix.size());
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> LabelFromLinks(const std::string& device, const std::string& by_label) {
  const std::optional<std::string> target = RealPath(device);
  if (!target) return std::nullopt;
  std::vector<std::string> names = FolderEntries(by_label);
  // Two links to one device (a relabelled disc whose old link is not yet gone) give the same
  // answer every time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (RealPath(by_label + "/" + name) == target) return DecodeUdevName(name);
  }
  return std::nullopt;
}

bool IsReadableKind(mode_t mode) { return S_ISBLK(mode) || S_ISREG(mode); }

constexpr off_t kSectorSize = 2048;
constexpr off_t kPrimaryDescriptorSector = 16;
constexpr size_t kVolumeIdOffset = 40;
constexpr size_t kVolumeIdSize = 32;

std::optional<std::string> LabelFromDescriptor(const std::string& device) {
  // Looked at before the open: opening some character devices has effects of its own.
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0 || !IsReadableKind(st.st_mode)) return std::nullopt;
  // Without O_NONBLOCK a drive's open waits for the tray and the disc.
  const FileHandle fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // The path may have been replaced between the two looks.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !IsReadableKind(st.st_mode)) return std::nullopt;
  char sector[kSectorSize];
  size_t done = 0;
  while (done < sizeof sector) {
    const ssize_t got = ::pread(fd.get(), sector + done, sizeof sector - done,
                                kPrimaryDescriptorSector * kSectorSize + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<size_t>(got);
  }
  // Type 1 is the primary volume descriptor; "CD001" marks ISO 9660.
  if (sector[0] != 1 || std::string_view(sector + 1, 5) != "CD001") return std::nullopt;
  std::string label(sector + kVolumeIdOffset, kVolumeIdSize);
  // The field is padded with blanks; some mastering tools pad with zero bytes.
  const size_t end = label.find_last_not_of(std::string_view(" \0", 2));
  label.resize(end == std::string::npos ? 0 : end + 1);
  return label;
}

}  // namespace

std::vector<std::string> ListOpticalDrives() { return ListOpticalDrives("/sys/block", "/dev"); }

std::optional<std::string> ReadVolumeLabel(const std::string& drive) {
  return ReadVolumeLabel(drive, "/dev/disk/by-label");
}

std::vector<std::string> ListOpticalDrives(const std::string& sys_block, const std::string& dev) {
  std::vector<std::string> names = FolderEntries(sys_block);
  std::erase_if(names, [](const std::string& name) { return !IsDriveName(name); });
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string_view x = DriveNumber(a);
    const std::string_view y = DriveNumber(b);
    if (x.size() != y.size()) return x.size() < y.size();
    if (x != y) return x < y;
    return a < b;  // sr1 and sr01 both stand: a fixed order all the same
  });
  std::vector<std::string> drives;
  drives.reserve(names.size());
  for (const std::string& name : names) drives.push_back(dev + "/" + name);
  return drives;
}

std::optional<std::string> ReadVolumeLabel(const std::string& device, const std::string& by_label) {
  if (device.empty()) return std::nullopt;
  if (std::optional<std::string> label = LabelFromLinks(device, by_label)) return label;
  return LabelFromDescriptor(device);
}

std::string DecodeUdevName(const std::string& name) {
  std::string text;
  text.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const int high = HexDigit(name[i + 2]);
      const int low = HexDigit(name[i + 3]);
      if (high >= 0 && low >= 0) {
        text.push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    text.push_back(name[i]);
  }
  return text;
}

}  // namespace orv
