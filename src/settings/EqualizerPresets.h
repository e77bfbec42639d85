// The equalizer's named presets, kept in equalizer.ini: a section per preset, named as the
// user typed it and matched without regard to ASCII case, holding one key, Value, with a
// gains text. Changes stay in memory until Close writes the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/SettingsFile.h"

namespace orv {

inline constexpr std::string_view kPresetsFileName = "equalizer.ini";

// Whether a name can be a preset's. A section name cannot hold ']' or a line break, and a
// line that starts with '[' or ';' reads back as something else; a name of blanks alone
// could neither be listed nor deleted.
enum class PresetName { kValid, kEmpty, kUnstorable };
PresetName CheckPresetName(std::string_view name);

// "Cannot create file PATH. REASON" in the user's language, for a save that failed with
// `error` (an errno value).
std::string CannotCreateFileText(const std::string& path, int error);

class EqualizerPresets {
 public:
  EqualizerPresets() = default;
  // The per-user file when it exists, else the program folder's; a missing file holds no
  // presets. One that exists but cannot be read gives `error` its message and is never
  // written over.
  static EqualizerPresets Open(const DataFolders& folders, std::string* error = nullptr);

  const std::string& FileName() const { return file_.FileName(); }
  // The presets' names in the order they were made.
  std::vector<std::string> Names() const { return file_.ReadSections(); }
  // A name stands for the preset named exactly so, else for the first one named so in another
  // letter case: of two presets whose names differ only in case (a hand-edited file), each
  // stays reachable by its own name.
  //
  // A preset's gains text; empty when there is no such preset or it has no value.
  std::string Value(std::string_view name) const;
  // Makes a preset at the end, or gives the one the name stands for the new value. False, and
  // nothing changes, for a name that CheckPresetName does not accept.
  bool Save(std::string_view name, std::string_view gains);
  void Delete(std::string_view name);

  // Writes the file. When that fails outside the per-user folder, the presets move to the
  // per-user file from now on. Returns the failure to report, or empty.
  std::string Close(const DataFolders& folders);

 private:
  explicit EqualizerPresets(IniFile file) : file_(std::move(file)) {}

  IniFile file_;
};

}  // namespace orv
