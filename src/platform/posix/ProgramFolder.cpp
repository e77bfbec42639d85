#include "ProgramFolder.h"

#include <unistd.h>

#include <climits>

#include "PathRules.h"

namespace orv {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(FolderPart(std::string_view(path, static_cast<size_t>(length))));
}

}  // namespace orv
