#include "settings/DvdDrives.h"

#include "util/WideText.h"

#include <windows.h>

namespace orv {
namespace {

// A drive is named by its letter and colon, as the list has it; the volume calls take its
// root folder. Anything else (a network path that could keep the caller waiting) is no drive.
bool IsDriveText(const std::string& drive) {
  const bool letter = drive.size() >= 2 && ((drive[0] >= 'A' && drive[0] <= 'Z') ||
                                            (drive[0] >= 'a' && drive[0] <= 'z'));
  return letter && drive[1] == ':' &&
         (drive.size() == 2 || (drive.size() == 3 && drive[2] == '\\'));
}

std::wstring RootOf(char letter) { return {static_cast<wchar_t>(letter), L':', L'\\'}; }

}  // namespace

std::vector<std::string> ListOpticalDrives() {
  return OpticalDriveLetters(GetLogicalDrives(), [](char letter) {
    return GetDriveTypeW(RootOf(letter).c_str()) == DRIVE_CDROM;
  });
}

std::optional<std::string> ReadVolumeLabel(const std::string& drive) {
  if (!IsDriveText(drive)) return std::nullopt;
  // An empty drive would otherwise ask the user to insert a disc. Only this thread's mode is
  // changed: the labels are read off the window's thread.
  DWORD previous_mode = 0;
  const bool mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode) != 0;
  wchar_t label[MAX_PATH + 1] = {};
  const bool read = GetVolumeInformationW(RootOf(drive[0]).c_str(), label, MAX_PATH + 1, nullptr,
                                          nullptr, nullptr, nullptr, 0) != 0;
  if (mode_set) SetThreadErrorMode(previous_mode, nullptr);
  if (!read) return std::nullopt;
  return Narrow(label);
}

}  // namespace orv
