// The main window's caption, from its template: every "%v" becomes the program's version,
// then every "%m" the player's. While the player's version is not known yet (the player is
// being asked), the parts of the template that name it are left out, so the caption never
// shows a player's name with nothing after it: "Orvane %v / MPlayer %m" reads
// "Orvane 0.1.0" until the answer comes, then "Orvane 0.1.0 / MPlayer 1.5 (Debian)". A
// known empty version (no player, or one without a version) leaves "%m" empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

std::string CaptionText(std::string_view caption_template, std::string_view program_version,
                        const std::optional<std::string>& player_version);

}  // namespace orv
