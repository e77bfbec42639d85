/*
 * Turns raw disc labels into displayable text and a drive bit mask into a list of drive letters.
 */
#include "settings/DvdDrives.h"

#include <algorithm>

#include "util/Text.h"

namespace orv {

std::string DisplayedLabel(std::string_view label) {
  std::string shown;
  while (!label.empty()) {
    char32_t code = 0;
    const size_t length = Utf8Sequence(label, code);
    if (length == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      shown += "\xEF\xBF\xBD";
      // Moves at least one byte even when the length is 0, or the loop would never end.
      label.remove_prefix(std::max<size_t>(length, 1));
    } else {
      shown.append(label.substr(0, length));
      label.remove_prefix(length);
    }
  }
  return shown;
}

std::vector<std::string> OpticalDriveLetters(uint32_t drive_mask,
                                             const std::function<bool(char letter)>& is_optical) {
  std::vector<std::string> drives;
  for (int bit = 0; bit < 26; ++bit) {
    const char letter = static_cast<char>('A' + bit);
    // The mask is tested first, so `is_optical` is asked about present drives only; mask 0b1100
    // asks about C and D.
    if ((drive_mask >> bit & 1u) != 0 && is_optical(letter)) drives.push_back({letter, ':'});
  }
  return drives;
}

}  // namespace orv
