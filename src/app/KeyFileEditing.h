// Opening the player's key-binding file for the user to edit.
#pragma once

#include <functional>
#include <string>

#include "settings/KeyBindings.h"

namespace orv {

// Finds (or creates) the key-binding file and opens it: with the desktop's handler when it
// takes the file, else with the first editor that starts. The text to show the user when
// nothing could open it, or empty.
std::string OpenKeyFileForEditing(
    const std::string& program_folder, const std::string& home,
    const std::function<bool(const std::string& path)>& open_with_desktop,
    const EditorEnvironment& editors = EditorEnvironment::Current(),
    const std::string& system_file = "/etc/mplayer/input.conf");

}  // namespace orv
