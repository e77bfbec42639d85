// The position of what plays as the control strip shows and changes it: the time texts, the
// steps of the seek buttons, and the position slider, whose handle follows the player's
// reports except while the user holds it or a seek of the user's is still on its way.
#pragma once

#include <optional>
#include <string>

namespace orv {

// "4:05" under an hour, "1:02:03" from an hour on, in whole seconds rounded down; a negative
// time counts as 0. "--:--" when the time is unknown (a stream's length, or before the player
// has answered).
std::string TimeText(std::optional<double> seconds);

// The relative seek that carries out a step of `step` seconds from `position`: it lands
// neither before the start nor past a known length. Nothing (nullopt) when the step would not
// move at all, as a step back at the start. A position not known yet takes the step as it is:
// the player knows where it is.
std::optional<double> StepSeek(std::optional<double> position, std::optional<double> length,
                               double step);

class PositionSlider {
 public:
  // The slider's positions over the whole length; finer than any screen's pixels.
  static constexpr int kSteps = 10000;
  // Reports that may still tell the position from before a seek of the user's. Reports come
  // four times a second or more, so the handle waits about a second at most.
  static constexpr int kReportsAfterSeek = 4;
  // How near to the sought position a report counts as the seek's arrival, in seconds.
  static constexpr double kArrivalMargin = 2.0;

  // A report of the player's.
  void Report(std::optional<double> position, std::optional<double> length);
  // The user took the handle, or clicked the groove, which put the handle there.
  void Grab(int value);
  void Drag(int value);
  // The user let go: the position to seek to, nothing when the handle was not held or the
  // medium cannot be sought in (its length is unknown).
  std::optional<double> Release();

  // A length is known: the slider can be used.
  bool Seekable() const;
  bool Held() const { return held_.has_value(); }
  // Where the handle stands, 0 to kSteps.
  int Value() const;
  // The time the elapsed text shows: the held handle's while held, the sought position while
  // the seek is on its way, else the reported position.
  std::optional<double> ShownPosition() const;
  std::optional<double> Length() const { return length_; }

 private:
  double PositionAt(int value) const;

  std::optional<double> position_;
  std::optional<double> length_;
  std::optional<int> held_;
  std::optional<double> sought_;  // a seek of the user's that no report has shown yet
  int reports_since_seek_ = 0;
};

}  // namespace orv
