#include "DvdDrives.h"

namespace orv {

std::vector<std::string> OpticalDriveLetters(uint32_t drive_mask,
                                             const std::function<bool(char letter)>& is_optical) {
  std::vector<std::string> drives;
  for (int bit = 0; bit < 26; ++bit) {
    const char letter = static_cast<char>('A' + bit);
    if ((drive_mask >> bit & 1u) != 0 && is_optical(letter)) drives.push_back({letter, ':'});
  }
  return drives;
}

}  // namespace orv
