/*
 * Checks pure conversions in both directions: font scale and slider position, drive text and list
 * index, gain text and band positions. A change to one direction that the other does not follow
 * fails here. The tests share no state.
 */
#include "core/Conversions.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FontScaleTest, ConvertsBetweenScaleAndSliderPosition) {
  EXPECT_EQ(SelectFontScale(3.0f), 10);
  EXPECT_EQ(SelectFontScale(0.5f), 0);
  EXPECT_EQ(SelectFontScale(6.5f), 25);
  // Far too small or large a scale clamps to an end position.
  EXPECT_EQ(SelectFontScale(-1e30f), 0);
  EXPECT_EQ(SelectFontScale(1e30f), 25);
  EXPECT_DOUBLE_EQ(GetFontScale(8), 2.6);
  for (int position = 0; position <= kFontScaleMaxPosition; ++position) {
    // The double is narrowed to float on the way back, so 2.6 arrives slightly off and must still
    // give position 8.
    EXPECT_EQ(SelectFontScale(static_cast<float>(GetFontScale(position))), position);
  }
}

TEST(DvdDriveTest, WindowsEntriesMatchByDriveLetter) {
  const std::vector<std::string> drives = {"D:", "E: [MOVIE]"};
  constexpr auto kWin = PathStyle::kWindows;
  EXPECT_EQ(SelectDVDDrive(drives, -1, "e:", kWin), 1);
  EXPECT_EQ(GetDVDDrive(drives, 1, kWin), "E:");
  // With no match the index passed in comes back, so the selection stays where it was.
  EXPECT_EQ(SelectDVDDrive(drives, 0, "Q:", kWin), 0);
  EXPECT_EQ(SelectDVDDrive(drives, 0, "", kWin), 0);
  EXPECT_EQ(GetDVDDrive({}, -1, kWin), "");
  EXPECT_EQ(GetDVDDrive(drives, -1, kWin), "");
}

TEST(DvdDriveTest, LinuxEntriesMatchByDevicePath) {
  // The label holds brackets itself, so the device path ends at the first " [", not the last.
  const std::vector<std::string> drives = {"/dev/sr0", "/dev/sr1 [MOVIE [2]]"};
  constexpr auto kPosix = PathStyle::kPosix;
  EXPECT_EQ(SelectDVDDrive(drives, -1, "/dev/sr1", kPosix), 1);
  EXPECT_EQ(GetDVDDrive(drives, 1, kPosix), "/dev/sr1");
  EXPECT_EQ(GetDVDDrive(drives, 0, kPosix), "/dev/sr0");
  EXPECT_EQ(SelectDVDDrive(drives, 0, "/dev/SR1", kPosix), 0);
  EXPECT_EQ(SelectDVDDrive(drives, 1, "/dev/sr9", kPosix), 1);
  EXPECT_EQ(GetDVDDrive(drives, 2, kPosix), "");
}

TEST(EqSettingsTest, WritesTheGainsText) {
  EXPECT_EQ(GetEQSettings({}), "0:0:0:0:0:0:0:0:0:0");
  // Positions count tenths with the sign turned round: -15 is written as 1.5, and 3 as -0.3.
  EXPECT_EQ(GetEQSettings({-15, 0, 0, 0, 0, 0, 0, 0, 0, 3}), "1.5:0:0:0:0:0:0:0:0:-0.3");
  EXPECT_EQ(GetEQSettings({120, -120, 1, -1, 0, 0, 0, 0, 0, 0}), "-12:12:-0.1:0.1:0:0:0:0:0:0");
}

TEST(EqSettingsTest, EveryWrittenTextReadsBackToTheSamePositions) {
  for (int position = -kEqBandLimit; position <= kEqBandLimit; ++position) {
    EqBands bands;
    bands.fill(position);
    EqBands read{};
    ASSERT_TRUE(SetEQSettings(GetEQSettings(bands), read));
    ASSERT_EQ(read, bands) << position;
  }
}

// Fewer than ten fields change nothing and give false. Otherwise an unreadable field keeps its
// band, gains clamp at 120 positions either way, an eleventh field is ignored, and a line break
// separates like a colon.
TEST(EqSettingsTest, ReadsWhatItCanAndKeepsTheRest) {
  const EqBands before = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const struct {
    const char* text;
    bool result;
    EqBands after;
  } cases[] = {
      {"", false, before},
      {"0:0:0:0:0:0:0:0:0", false, before},
      {"0:0:0:0:0:0:0:0:0:", false, before},
      {"1.5:0:0:0:0:0:0:0:0:-0.3", true, {-15, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
      {"1:1:1:1:1:1:1:1:1:1:7", true, {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10}},
      {"1:1:1:x:1:1:1:1:1:1", true, {-10, -10, -10, 4, 5, 6, 7, 8, 9, 10}},
      {"20:-20:0.05:-0.05:0:0:0:0:0:0", true, {-120, 120, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1e9:0:0:0:0:0:0:0:0:0", true, {-120, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1\r\n2:3:4:5:6:7:8:9:10", true, {-10, -20, -30, -40, -50, -60, -70, -80, -90, -100}},
  };
  for (const auto& c : cases) {
    EqBands bands = before;
    EXPECT_EQ(SetEQSettings(c.text, bands), c.result) << c.text;
    EXPECT_EQ(bands, c.after) << c.text;
  }
}

}  // namespace
}  // namespace orv
