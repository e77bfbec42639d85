#include "platform/ProgramFolder.h"

#include <windows.h>

#include "platform/win32/Win32Security.h"
#include "util/PathRules.h"

namespace orv {

std::string ExecutablePath() {
  // The path may be longer than MAX_PATH; a full buffer means the path was cut.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  return Narrow(path);
}

std::string ProgramFolder() { return std::string(FolderPart(ExecutablePath())); }

}  // namespace orv
