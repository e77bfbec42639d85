// What the installed player answered about itself, kept across runs for each player file: a
// player asked once is not asked again until its file changes (another path, size or
// modification time), so that a start never waits for it and never depends on how fast it
// answers on a busy machine.
//
// The answers live in players.ini beside orv.ini (the per-user copy when there is one, else
// the program folder's; a program folder that cannot be written sends the save to the per-user
// folder), one section per player file:
//
//   [Player1]
//   Path=/usr/bin/mplayer
//   Size=1234567
//   Modified=1700000000123456789
//   Version=1.5 (Debian)
//   Aop=0
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/SettingsFile.h"
#include "util/FileIo.h"

namespace orv {

inline constexpr std::string_view kPlayerAnswersFileName = "players.ini";

struct PlayerAnswers {
  std::string version;     // from the player's banner; empty when it printed none
  bool knows_aop = false;  // it still accepts the audio plug-in option "-aop"
  bool operator==(const PlayerAnswers&) const = default;
};

// The answers kept for the player file `player` as it is now (`stamp`); nullopt when none
// match, also when the store is missing, unreadable or damaged.
std::optional<PlayerAnswers> RecallPlayerAnswers(const DataFolders& folders,
                                                 const std::string& player, const FileStamp& stamp);

// Keeps the answers of `player`, given when its file had `stamp`, in place of what was kept
// for that path; players whose files are gone are forgotten. Whether they were saved (a path
// with a line break cannot be, and is asked again on each run).
bool KeepPlayerAnswers(const DataFolders& folders, const std::string& player,
                       const FileStamp& stamp, const PlayerAnswers& answers);

}  // namespace orv
