#include "platform/Files.h"

#include <windows.h>

#include <aclapi.h>

#include "platform/win32/Win32Security.h"

namespace orv {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "X:\" or "X:/" at the front.
bool StartsWithDriveRoot(std::wstring_view path) {
  if (path.size() < 3 || path[1] != L':' || !IsSeparator(path[2])) return false;
  const wchar_t letter = path[0] | 0x20;
  return letter >= L'a' && letter <= L'z';
}

std::wstring TempPath() {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);  // the size asked for, with its terminating zero
  }
}

}  // namespace

std::optional<std::string> PrivateTempFolder() {
  std::wstring folder = TempPath();
  if (folder.empty()) return std::nullopt;
  if (!IsSeparator(folder.back())) folder += L'\\';
  folder += L"orvane";
  win32::UserOnlySecurity security(/*inherit=*/true);
  if (security.attributes() == nullptr) return std::nullopt;
  if (!::CreateDirectoryW(folder.c_str(), security.attributes()) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return std::nullopt;
  }
  // A folder that was there already counts only when it is a real folder of this user: a
  // junction or link could lead anywhere, and another user's folder is theirs to read.
  const win32::Handle handle(
      ::CreateFileW(folder.c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !win32::OwnedByCurrentUser(handle.get())) {
    return std::nullopt;
  }
  // Someone may have opened it up since it was made: it is closed again.
  if (::SetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, security.list(), nullptr) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return Narrow(folder) + "\\";
}

bool IsLocalDisk(const std::string& path) {
  std::wstring wide = Widen(path);
  // The long-path form of a drive path is still that drive; every other "\\" path (a share,
  // a device) is not a local disk.
  if (wide.rfind(L"\\\\?\\", 0) == 0 && StartsWithDriveRoot(std::wstring_view(wide).substr(4))) {
    wide.erase(0, 4);
  }
  if (!StartsWithDriveRoot(wide)) return false;
  // A folder of the drive may have another volume mounted on it; that volume decides. A path
  // that does not exist (yet) is judged by the drive.
  std::wstring volume(wide.size() + MAX_PATH, L'\0');
  if (!::GetVolumePathNameW(wide.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) {
    volume = wide.substr(0, 2) + L"\\";
  }
  const UINT type = ::GetDriveTypeW(volume.c_str());
  return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

}  // namespace orv
