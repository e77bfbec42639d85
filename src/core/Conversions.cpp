/*
 * Converts stored option values to control positions and back, in pairs of functions without
 * shared state. Numbers read from the settings are brought into the slider's range; slider
 * positions going out are taken as they are.
 */
#include "core/Conversions.h"

#include <algorithm>
#include <cmath>

#include "util/Text.h"

namespace orv {
namespace {

std::string_view DriveOfEntry(std::string_view entry, PathStyle style) {
  if (style == PathStyle::kWindows) return entry.substr(0, 2);
  // Without a label the search gives npos, and substr keeps the whole entry.
  return entry.substr(0, entry.find(" ["));
}

}  // namespace

double GetFontScale(int position) { return position * 0.2 + 1; }

int SelectFontScale(float scale) {
  // Adding 0.5 before the floor rounds to the nearest step: a scale of 1.4 gives position 2, and 9
  // gives 40, which is capped at 25 below.
  const double position = std::floor((static_cast<double>(scale) - 1) * 5 + 0.5);
  if (!(position >= 0)) return 0;  // also NaN
  return static_cast<int>(std::min<double>(position, kFontScaleMaxPosition));
}

std::string GetDVDDrive(const std::vector<std::string>& entries, int selected, PathStyle style) {
  if (selected < 0 || static_cast<size_t>(selected) >= entries.size()) return {};
  return std::string(DriveOfEntry(entries[static_cast<size_t>(selected)], style));
}

int SelectDVDDrive(const std::vector<std::string>& entries, int selected, std::string_view drive,
                   PathStyle style) {
  if (drive.empty()) return selected;
  // Only the wanted drive is upper-cased; the entries are compared as they stand.
  const std::string wanted = style == PathStyle::kWindows ? AsciiUpper(drive) : std::string(drive);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (DriveOfEntry(entries[i], style) == wanted) return static_cast<int>(i);
  }
  return selected;
}

std::string GetEQSettings(const EqBands& bands) {
  std::string text;
  for (const int position : bands) {
    if (!text.empty()) text += ':';
    text += FormatFloat(-position * 0.1);
  }
  return text;
}

bool SetEQSettings(std::string_view text, EqBands& bands) {
  if (text.empty()) return false;
  std::string fields(text);
  std::replace(fields.begin(), fields.end(), ':', '\n');
  const std::vector<std::string> lines = SplitLines(fields);
  if (lines.size() < static_cast<size_t>(kEqBandCount)) return false;
  for (size_t band = 0; band < bands.size(); ++band) {
    const std::optional<double> gain = ParseFloat(lines[band]);
    if (!gain) break;
    // A gain of 3.57 becomes -35, and 15 becomes -150, then -120. Clamping comes before the cast,
    // so a huge number never reaches int.
    const double position = std::trunc(*gain * -10);
    bands[band] = static_cast<int>(std::clamp<double>(position, -kEqBandLimit, kEqBandLimit));
  }
  return true;
}

}  // namespace orv
