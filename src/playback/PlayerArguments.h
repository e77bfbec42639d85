// What the installed player is given. The argument text is built for a player that knows
// the audio plug-in option "-aop"; current MPlayer builds removed it in favour of audio
// filters, so for them the plug-ins become the equivalent filters:
//
//   volume (0..255, 100 = unchanged)  ->  volume=<dB>, dB = 20*log10(V/100) rounded to
//                                         0.01 and kept within -200..60 (0 is silence)
//   volnorm                           ->  volnorm
//   extrastereo with mul=M            ->  extrastereo=M
//
// in the plug-ins' order, appended to the last "-af" list of the text or standing as a new
// "-af" where "-aop" stood. Such a player also lost the video filter "yuy2": in every "-vf"
// list it becomes "format=yuy2", which asks the same of the general format filter. And it
// refuses to play when an "-af" list holds a second instance of a filter it allows once
// (volume, equalizer, sub, ...: the user's extra parameters beside the program's own): the
// last instance stands, as the last of a repeated option does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "playback/MediaProbe.h"
#include "playback/PlayerAnswers.h"

namespace orv {

// The player (`mplayer`, on Windows `mplayer.exe`) in the program folder when it is there,
// else the first on PATH.
std::optional<std::string> FindPlayer(const std::string& program_folder);

// The version in the player's banner, the first line that begins with "MPlayer ":
// "MPlayer 1.5 (Debian), built with gcc-12 (C) ..." gives "1.5 (Debian)",
// "MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team" gives "UNKNOWN-12". Other lines may come
// first (on a user's first run the player reports the config file it creates).
std::string PlayerVersionFromBanner(std::string_view output);
// Starts the player without arguments and reads the version from its banner: empty when it
// ended without one, nullopt when it gave neither a banner nor its end within the limit.
std::optional<std::string> ReadPlayerVersionOf(const std::string& player, const std::string& folder,
                                               const QuestionLimit& limit = {});

// Whether the player still accepts "-aop" (asks its option list; about 150 ms on an idle
// machine); nullopt when the list did not come whole within the limit: a late player is not
// taken for an old one.
std::optional<bool> PlayerKnowsAop(const std::string& player, const std::string& folder,
                                   const QuestionLimit& limit = {});

// Both questions at once; nullopt unless both were answered.
std::optional<PlayerAnswers> AskPlayer(const std::string& player, const std::string& folder,
                                       const QuestionLimit& limit = {});

struct PlayerArgumentList {
  std::vector<std::string> arguments;  // what the player receives
  std::string text;                    // the same as one text, for the output window
};

// What a player under the program's control is given after the designed arguments (after
// them, so the text still begins as designed; the player takes these for the whole run).
struct PlayerControlArguments {
  // Commands on the standard input ("-slave"), and a volume they can change in the player's
  // own mixer whatever the output ("-softvol"), 100 being the sound as it is
  // ("-softvol-max 100").
  bool commands = false;
  // "-ss <seconds>": where playback begins.
  std::optional<double> start_at;
};

PlayerArgumentList ArgumentsForPlayer(std::string_view text, bool player_knows_aop,
                                      const PlayerControlArguments& control = {});

// The audio filters that stand for an "-aop" value such as "list=volume,volnorm:volume=80".
std::string AudioPluginFilters(std::string_view aop_value);

}  // namespace orv
