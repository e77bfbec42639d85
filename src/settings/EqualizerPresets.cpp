#include "settings/EqualizerPresets.h"

#include <optional>

#include "localization/Langunit.h"
#include "util/FileIo.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

constexpr std::string_view kValueKey = "Value";

// The file as sections in their order, so that one of two sections whose names differ only
// in letter case (a hand-edited file) can be reached: the store itself always finds the
// first of them.
struct Section {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<Section> Sections(const IniFile& file) {
  std::vector<Section> sections;
  for (std::string& line : SplitLines(file.Text())) {
    if (IsSectionHeader(line)) {
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!line.empty() && !sections.empty()) {
      sections.back().lines.push_back(std::move(line));
    }
  }
  return sections;
}

void SetSections(IniFile& file, const std::vector<Section>& sections) {
  std::string text;
  for (const Section& section : sections) {
    text.append("[").append(section.name).append("]\r\n");
    for (const std::string& line : section.lines) text.append(line).append("\r\n");
    text.append("\r\n");
  }
  file.SetText(text);
}

// The preset a name stands for: the one named exactly so, else the first named so in another
// letter case.
std::optional<size_t> Find(const std::vector<Section>& sections, std::string_view name) {
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].name == name) return i;
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    if (EqualsIgnoringCase(sections[i].name, name)) return i;
  }
  return std::nullopt;
}

// The line of the section's Value key, when it has one.
std::string* ValueLine(Section& section) {
  for (std::string& line : section.lines) {
    const std::optional<std::string_view> key = LineKey(line);
    if (key && EqualsIgnoringCase(*key, kValueKey)) return &line;
  }
  return nullptr;
}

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
  std::vector<Section> sections = Sections(file_);
  const std::optional<size_t> found = Find(sections, name);
  if (!found) return {};
  const std::string* line = ValueLine(sections[*found]);
  return line == nullptr ? std::string() : line->substr(line->find('=') + 1);
}

bool EqualizerPresets::Save(std::string_view name, std::string_view gains) {
  if (CheckPresetName(name) != PresetName::kValid) return false;
  std::vector<Section> sections = Sections(file_);
  const std::optional<size_t> found = Find(sections, name);
  if (!found) return file_.WriteString(name, kValueKey, gains);
  const std::string line = std::string(kValueKey) + "=" + std::string(gains);
  if (std::string* value = ValueLine(sections[*found])) {
    *value = line;
  } else {
    sections[*found].lines.push_back(line);
  }
  SetSections(file_, sections);
  return true;
}

void EqualizerPresets::Delete(std::string_view name) {
  std::vector<Section> sections = Sections(file_);
  const std::optional<size_t> found = Find(sections, name);
  if (!found) return;
  sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(*found));
  SetSections(file_, sections);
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
