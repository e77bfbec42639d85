#include "playback/PlaybackPosition.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TimeTextTest, ShowsMinutesUnderAnHourAndHoursFromThereOn) {
  const struct {
    std::optional<double> seconds;
    const char* text;
  } cases[] = {
      {0.0, "0:00"},
      {4.99, "0:04"},
      {245.0, "4:05"},
      {3599.9, "59:59"},
      {3600.0, "1:00:00"},
      {3723.0, "1:02:03"},
      {36000.0 * 10, "100:00:00"},
      {-3.0, "0:00"},
      {std::nullopt, "--:--"},
      {kNaN, "--:--"},
      {std::numeric_limits<double>::infinity(), "--:--"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeText(c.seconds), c.text) << (c.seconds ? *c.seconds : -1.0);
  }
}

TEST(StepSeekTest, StopsAtTheStartAndAtTheLength) {
  const struct {
    std::optional<double> position;
    std::optional<double> length;
    double step;
    std::optional<double> seek;
  } cases[] = {
      {50.0, 100.0, 10, 10.0},          // within the medium: the step as it is
      {50.0, 100.0, -60, -50.0},        // a step back ends at the start
      {95.0, 100.0, 60, 5.0},           // a step forward ends at the length
      {0.0, 100.0, -10, std::nullopt},  // nothing to go back to
      {100.0, 100.0, 10, std::nullopt},
      {100.4, 100.0, 10, std::nullopt},  // a report past the length: never back on a step forward
      {100.4, 100.0, -10, -10.0},
      {30.0, std::nullopt, 60, 60.0},  // a stream: no end to stop at
      {5.0, std::nullopt, -10, -5.0},
      {std::nullopt, 100.0, -10, -10.0},  // the player knows where it is
      {50.0, 100.0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> seek = StepSeek(c.position, c.length, c.step);
    ASSERT_EQ(seek.has_value(), c.seek.has_value()) << c.position.value_or(-1) << " " << c.step;
    if (seek) {
      EXPECT_DOUBLE_EQ(*seek, *c.seek) << c.position.value_or(-1) << " " << c.step;
    }
  }
}

TEST(PositionSliderTest, FollowsTheReports) {
  PositionSlider slider;
  EXPECT_FALSE(slider.Seekable());
  EXPECT_EQ(slider.Value(), 0);
  slider.Report(25.0, 100.0);
  EXPECT_TRUE(slider.Seekable());
  EXPECT_EQ(slider.Value(), PositionSlider::kSteps / 4);
  EXPECT_EQ(slider.ShownPosition(), 25.0);
  // Past the length the handle stays at the end.
  slider.Report(101.0, 100.0);
  EXPECT_EQ(slider.Value(), PositionSlider::kSteps);
}

TEST(PositionSliderTest, AHeldHandleIgnoresReportsAndSeeksOnceWhereItWasLetGo) {
  PositionSlider slider;
  slider.Report(10.0, 200.0);
  slider.Grab(PositionSlider::kSteps / 2);
  EXPECT_TRUE(slider.Held());
  EXPECT_EQ(slider.ShownPosition(), 100.0);
  slider.Report(10.5, 200.0);
  EXPECT_EQ(slider.Value(), PositionSlider::kSteps / 2);
  slider.Drag(PositionSlider::kSteps * 3 / 4);
  slider.Report(11.0, 200.0);
  EXPECT_EQ(slider.ShownPosition(), 150.0);
  EXPECT_EQ(slider.Release(), 150.0);
  EXPECT_FALSE(slider.Held());
  EXPECT_EQ(slider.Release(), std::nullopt);  // let go once, sought once
}

TEST(PositionSliderTest, AfterTheSeekStaleReportsWaitUntilTheSoughtPositionArrives) {
  PositionSlider slider;
  slider.Report(10.0, 200.0);
  slider.Grab(PositionSlider::kSteps / 2);
  ASSERT_EQ(slider.Release(), 100.0);
  slider.Report(11.0, 200.0);  // sent before the player had the seek
  EXPECT_EQ(slider.ShownPosition(), 100.0);
  slider.Report(100.8, 200.0);
  EXPECT_EQ(slider.ShownPosition(), 100.8);
  slider.Report(12.0, 200.0);  // the seek has arrived: reports lead again
  EXPECT_EQ(slider.ShownPosition(), 12.0);

  // A seek the player never carries out gives way after a few reports.
  slider.Grab(PositionSlider::kSteps);
  ASSERT_EQ(slider.Release(), 200.0);
  for (int i = 1; i < PositionSlider::kReportsAfterSeek; ++i) {
    slider.Report(13.0, 200.0);
    EXPECT_EQ(slider.ShownPosition(), 200.0) << i;
  }
  slider.Report(13.0, 200.0);
  EXPECT_EQ(slider.ShownPosition(), 13.0);
}

TEST(PositionSliderTest, AStreamCannotBeSought) {
  PositionSlider slider;
  slider.Report(30.0, std::nullopt);
  EXPECT_FALSE(slider.Seekable());
  EXPECT_EQ(slider.ShownPosition(), 30.0);
  slider.Grab(500);
  EXPECT_FALSE(slider.Held());
  EXPECT_EQ(slider.Release(), std::nullopt);

  // The length goes away while the handle is held: letting go seeks nowhere.
  slider.Report(30.0, 60.0);
  slider.Grab(500);
  slider.Report(31.0, kNaN);
  EXPECT_EQ(slider.Release(), std::nullopt);
  EXPECT_EQ(slider.ShownPosition(), 31.0);
}

}  // namespace
}  // namespace orv
