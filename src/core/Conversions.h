// Options stored in another form than the control that shows them: the subtitle font scale
// (a real stored, a slider position shown), the DVD drive (a device stored, a list entry with
// a disc label shown) and the ten equalizer band gains (one text stored, ten sliders shown).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "util/PathRules.h"

namespace orv {

inline constexpr int kFontScaleMaxPosition = 25;

// The scale of a font-scale slider position: 1.0 to 6.0 in steps of 0.2.
double GetFontScale(int position);
// The slider position of a stored scale, clamped to the slider's range.
int SelectFontScale(float scale);

// The drive part of the selected entry ("D:" of "D: [MOVIE]" on Windows, "/dev/sr0" of
// "/dev/sr0 [MOVIE]" on Linux); empty when nothing is selected.
std::string GetDVDDrive(const std::vector<std::string>& entries, int selected,
                        PathStyle style = kNativePathStyle);
// The index of the first entry for `drive`; `selected` when `drive` is empty or unknown.
int SelectDVDDrive(const std::vector<std::string>& entries, int selected, std::string_view drive,
                   PathStyle style = kNativePathStyle);

inline constexpr int kEqBandCount = 10;
inline constexpr int kEqBandLimit = 120;
// Slider positions of the ten bands, 31.25 Hz first; the gain in dB is -position / 10.
using EqBands = std::array<int, kEqBandCount>;

// "g1:g2:...:g10", each gain in dB in the settings file's float form.
std::string GetEQSettings(const EqBands& bands);
// Puts a gains text on the bands. False, bands unchanged, for an empty text or fewer than ten
// fields; a field that is not a number stops there, leaving the later bands as they were.
bool SetEQSettings(std::string_view text, EqBands& bands);

}  // namespace orv
