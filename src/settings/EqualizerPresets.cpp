#include "EqualizerPresets.h"

#include "FileIo.h"
#include "Langunit.h"
#include "Utils.h"

namespace orv {
namespace {

constexpr std::string_view kValueKey = "Value";

}  // namespace

PresetName CheckPresetName(std::string_view name) {
  if (name.find_first_not_of(" \t") == std::string_view::npos) return PresetName::kEmpty;
  if (HasLineBreak(name) || name.find(']') != std::string_view::npos || name.front() == '[' ||
      name.front() == ';') {
    return PresetName::kUnstorable;
  }
  return PresetName::kValid;
}

std::string CannotCreateFileText(const std::string& path, int error) {
  std::string text = LangText("Errors", "110", "Nem tudom létrehozni a(z) %s fájlt. %e");
  ReplaceAll(text, "%e", ReadErrorText(error));  // the system's words, or "not a regular file"
  // The path last: a file name may hold "%e" itself.
  ReplaceAll(text, "%s", path);
  return text;
}

EqualizerPresets EqualizerPresets::Open(const DataFolders& folders, std::string* error) {
  return EqualizerPresets(OpenDataFile(folders, kPresetsFileName, error));
}

std::string EqualizerPresets::Value(std::string_view name) const {
  return file_.ReadString(name, kValueKey, "");
}

bool EqualizerPresets::Save(std::string_view name, std::string_view gains) {
  return CheckPresetName(name) == PresetName::kValid && file_.WriteString(name, kValueKey, gains);
}

std::string EqualizerPresets::Close(const DataFolders& folders) {
  int error = file_.UpdateFile();
  if (error == 0) return {};
  if (IsInUserProfileFolder(folders, file_.FileName())) {
    // An unreadable file was reported when it was opened, and is left as it is.
    return file_.WriteRefused() ? std::string() : CannotCreateFileText(file_.FileName(), error);
  }
  std::string unreadable;  // reported as the failed save below
  IniFile relocated =
      IniFile::OpenDataFile(DataFilePath(folders, kPresetsFileName, true), &unreadable);
  relocated.SetText(file_.Text());
  file_ = std::move(relocated);
  error = file_.UpdateFile();
  return error == 0 ? std::string() : CannotCreateFileText(file_.FileName(), error);
}

}  // namespace orv
