/*
 * Reads the running program's path from /proc and takes its folder from that.
 */
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <climits>

#include "util/PathRules.h"

namespace orv {

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts a long path without an error, so a full buffer counts as failure.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return {};
  return std::string(path, static_cast<size_t>(length));
}

std::string ProgramFolder() { return std::string(FolderPart(ExecutablePath())); }

}  // namespace orv
