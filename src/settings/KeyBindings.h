// The player's key-binding file: which one the user edits, and what opens it for editing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/FileIo.h"

namespace orv {

struct KeyFile {
  std::string path;   // empty on failure
  std::string error;  // why there is no file, for the user; empty on success
};

// The key-binding file the player reads: `program_folder` + "mplayer/input.conf" when that is
// a regular file; else the user's home + "/.mplayer/input.conf", created (with its folder) as
// a copy of `system_file` when the user has none yet, or empty when the system has none
// either. The paths are written with the system's own delimiter.
KeyFile KeyBindingFile(const std::string& program_folder, const std::string& home,
                       const std::string& system_file = "/etc/mplayer/input.conf");

// What EditorCommands looks at; tests give their own.
struct EditorEnvironment {
  std::string visual;  // $VISUAL
  std::string editor;  // $EDITOR
  std::string path;    // $PATH
  // Whether a file may be started as a program.
  std::function<bool(const std::string&)> is_executable = IsExecutable;

  // The environment of this process.
  static EditorEnvironment Current();
};

// The commands to try in order when the desktop cannot open `file`: $VISUAL, then $EDITOR
// (split at blanks; inside "x-terminal-emulator -e" when there is one, since these name
// terminal editors by convention), then the first graphical text editor found on PATH. Each
// command is a program path and its arguments, the file always one argument of its own;
// programs that cannot be found are left out.
std::vector<std::vector<std::string>> EditorCommands(const std::string& file,
                                                     const EditorEnvironment& env);

}  // namespace orv
