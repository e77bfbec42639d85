// Picking up where a file was left: which media are remembered, where a start of one begins,
// and what the end of its playback keeps or forgets in the store of positions
// (ResumePositions.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/SettingsFile.h"
#include "playback/PlayerControl.h"

namespace orv {

// A resumed start begins this long before the kept position, so that the user sees again
// what was on the screen when the playback ended.
inline constexpr double kResumeLeadSeconds = 5;
// A position this close to the end is the end: the player's last report comes up to a
// quarter of a second before it, and lengths of some formats are estimates.
inline constexpr double kResumeEndMarginSeconds = 5;

// Whether a position is remembered for `media`: local files only. A stream has no position
// to go back to (a live one has moved on, and most refuse a seek or start over); a DVD
// title is named by its number alone, which says nothing about the disc in the drive, so a
// position kept for "dvd://1" would be applied to every other disc's first title.
bool IsResumable(std::string_view media);

// Where a start of a file left at `kept` begins; nullopt (from the start) when nothing is
// kept or the kept second lies within the lead of the start.
std::optional<double> ResumeStartAt(std::optional<double> kept);

// How a playback ended.
enum class PlaybackEnd {
  kStopped,  // the user stopped the player
  kClosing,  // the program closes while the player plays
  kEnded,    // the player ended by itself, with an exit code
};

enum class ResumeAction {
  kLeave,     // nothing is known of the playback: what was kept stays as it was
  kRemember,  // keep the position
  kForget,    // the file was played to its end, or left where a start would begin anyway
};

struct ResumeVerdict {
  ResumeAction action = ResumeAction::kLeave;
  double position = 0;  // for kRemember
  bool operator==(const ResumeVerdict&) const = default;
};

// What the end of a playback keeps, from the last position and length the player reported.
// Played to its end means a player that ended by itself with 0 at a position within the end
// margin of the length, or without a length. A position within the end margin is forgotten
// whatever ended the playback too (a resumed start would show no more than the last
// seconds), as is one within the lead of the start (its start would begin at 0 anyway).
ResumeVerdict JudgeEnd(PlaybackEnd end, int exit_code, std::optional<double> position,
                       std::optional<double> length);

// One window's playback as far as resuming goes: it is told of each start, of the state the
// player reports, and of the end, and keeps the store up to date.
class PlaybackResume {
 public:
  explicit PlaybackResume(DataFolders folders) : folders_(std::move(folders)) {}

  // A start of `media`: where it begins (nullopt: from the start). From here on its reports
  // are followed, unless resuming is off (`enabled` false) or the media is no local file:
  // then nothing is resumed and nothing kept until the next start.
  std::optional<double> Starting(const std::string& media, bool enabled);
  // A report of the running player. Reports of other media, and those of a stopped player
  // (which come after its end), are not taken.
  void Observe(const PlaybackState& state);
  // The playback followed since the last start has ended; the store keeps what JudgeEnd says.
  // Nothing is followed afterwards. Whether the store was saved (true when nothing changed).
  bool Ended(PlaybackEnd end, int exit_code = 0);
  // The start ran no player: nothing is kept.
  void CalledOff() { media_.reset(); }

  const std::optional<std::string>& Following() const { return media_; }

 private:
  DataFolders folders_;
  std::optional<std::string> media_;
  std::optional<double> position_;
  std::optional<double> length_;
};

}  // namespace orv
