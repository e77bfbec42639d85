#include "platform/win32/Win32PowerOff.h"

#include <windows.h>

#include "platform/win32/Win32Security.h"

namespace orv {

int EnableShutdownPrivilege() {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
    return 1;
  }
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return 1;
  const win32::Handle owned(token);
  // The call succeeds even when the token does not hold the privilege at all; only the last
  // error tells.
  if (!::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) ||
      ::GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
    return 1;
  }
  return 0;
}

int Win32PowerOff::ShutdownComputer() {
  if (EnableShutdownPrivilege() != 0) return 1;
  // A program that hangs is closed rather than allowed to stop the power-off.
  return ::ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, 0) ? 0 : 2;
}

}  // namespace orv
