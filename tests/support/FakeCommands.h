// Stand-ins for the player's and the playlist's commands that write down each command in the
// order it came, as one line of text ("SeekBy 5", "Next").
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "playback/PlayerControl.h"

namespace orv::testing {

// Collects commands as text lines for tests to compare. Both fakes write through Add into a log
// they hold by reference, so one log given to both keeps player and playlist commands in a single
// order. The log must outlive the fakes.
class CommandLog {
 public:
  template <typename... Parts>
  void Add(const Parts&... parts) {
    std::ostringstream line;
    // Empty before the first part and a space from then on, so Add("SeekBy", 5.0) gives "SeekBy
    // 5". Default stream formatting applies: true is written as 1, and doubles keep six
    // significant digits.
    const char* separator = "";
    ((line << separator << parts, separator = " "), ...);
    lines_.push_back(line.str());
  }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

class FakePlayerCommands : public PlayerCommands {
 public:
  explicit FakePlayerCommands(CommandLog& log) : log_(log) {}
  void SetPaused(bool paused) override { log_.Add("SetPaused", paused); }
  void TogglePause() override { log_.Add("TogglePause"); }
  void SeekBy(double seconds) override { log_.Add("SeekBy", seconds); }
  void SeekTo(double seconds) override { log_.Add("SeekTo", seconds); }
  void SetVolume(int percent) override { log_.Add("SetVolume", percent); }
  void SetMuted(bool muted) override { log_.Add("SetMuted", muted); }

 private:
  CommandLog& log_;
};

class FakePlaylistCommands : public PlaylistCommands {
 public:
  explicit FakePlaylistCommands(CommandLog& log) : log_(log) {}
  void Play() override { log_.Add("Play"); }
  void Stop() override { log_.Add("Stop"); }
  void Next() override { log_.Add("Next"); }
  void Previous() override { log_.Add("Previous"); }
  bool CanGoNext() const override { return can_go_next; }
  bool CanGoPrevious() const override { return can_go_previous; }

  // Tests set these to choose what CanGoNext and CanGoPrevious answer; those questions leave no
  // line in the log.
  bool can_go_next = true;
  bool can_go_previous = true;

 private:
  CommandLog& log_;
};

}  // namespace orv::testing
