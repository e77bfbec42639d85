// A home folder of its own for everything a test starts, above all the real player: it reads
// and writes its settings under $HOME/.mplayer, and on a first run it prints "Creating config
// file" before its banner. The home is set up as a player that has run before leaves it, so
// the player's output is the same on a fresh machine as on a used one, and nothing reaches
// the real home. The old HOME comes back when the object goes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "EnvironmentVariable.h"
#include "TempFolder.h"

namespace orv::testing {

// The time a question to the real player may take in a test: far more than any machine
// needs, so that no test depends on how fast the player answers.
inline constexpr std::chrono::milliseconds kPatient = std::chrono::minutes(10);

class PrivateHome {
 public:
  PrivateHome() {
    if (const char* home = std::getenv("HOME")) old_home_ = home;
    folder_.Write(".mplayer/config", "# Write your default config options here!\n\n\n");
    SetVariable("HOME", Path());
  }
  ~PrivateHome() {
    if (old_home_) {
      SetVariable("HOME", *old_home_);
    } else {
      UnsetVariable("HOME");
    }
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

  // The folder, with a trailing delimiter.
  std::string Path() const { return folder_.Path(); }

 private:
  TempFolder folder_;
  std::optional<std::string> old_home_;
};

}  // namespace orv::testing
