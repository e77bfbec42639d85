#include "IniFile.h"

#include <algorithm>

#include "FileIo.h"
#include "Text.h"

namespace orv {

std::optional<std::string_view> LineKey(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

IniFile::IniFile(std::string path) : file_name_(std::move(path)) {
  if (const std::optional<std::string> text = ReadWholeFile(file_name_)) SetText(*text);
}

std::optional<IniFile> IniFile::Open(std::string path) {
  IniFile ini;
  ini.file_name_ = std::move(path);
  if (const std::optional<std::string> text = ReadWholeFile(ini.file_name_)) {
    ini.SetText(*text);
  } else if (PathExists(ini.file_name_)) {
    return std::nullopt;
  }
  return ini;
}

void IniFile::SetText(std::string_view text) {
  sections_.clear();
  for (std::string& line : SplitLines(text)) {
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections_.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!sections_.empty()) {
      sections_.back().lines.push_back(std::move(line));
    }
  }
}

std::string IniFile::Text() const {
  std::string text;
  for (const Section& section : sections_) {
    text += "[" + section.name + "]\r\n";
    for (const std::string& line : section.lines) text += line + "\r\n";
    text += "\r\n";
  }
  return text;
}

template <typename Sections>
auto IniFile::FindIn(Sections& sections, std::string_view name) {
  return std::find_if(sections.begin(), sections.end(),
                      [&](const Section& s) { return EqualsIgnoringCase(s.name, name); });
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  const auto it = FindIn(sections_, section);
  return it == sections_.end() ? nullptr : &*it;
}

IniFile::Section& IniFile::FindOrAppend(std::string_view section) {
  const auto it = FindIn(sections_, section);
  if (it != sections_.end()) return *it;
  sections_.push_back({std::string(section), {}});
  return sections_.back();
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const Section* found = Find(section);
  if (found == nullptr) return std::nullopt;
  for (const std::string& line : found->lines) {
    const std::optional<std::string_view> line_key = LineKey(line);
    if (line_key && EqualsIgnoringCase(*line_key, key)) return line.substr(line_key->size() + 1);
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  return Value(section, key).value_or(std::string(default_value));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? ParseInteger(*value).value_or(default_value) : default_value;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double default_value) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? ParseFloat(*value).value_or(default_value) : default_value;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& target = FindOrAppend(section);
  std::string line = std::string(key) + "=" + std::string(value);
  for (std::string& existing : target.lines) {
    const std::optional<std::string_view> line_key = LineKey(existing);
    if (line_key && EqualsIgnoringCase(*line_key, key)) {
      existing = std::move(line);
      return;
    }
  }
  target.lines.push_back(std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> names;
  if (const Section* found = Find(section)) {
    for (const std::string& line : found->lines) {
      names.emplace_back(LineKey(line).value_or(std::string_view()));
    }
  }
  return names;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) names.push_back(section.name);
  return names;
}

void IniFile::EraseSection(std::string_view section) {
  const auto it = FindIn(sections_, section);
  if (it != sections_.end()) sections_.erase(it);
}

int IniFile::UpdateFile() const { return WriteFileAtomically(file_name_, Text()); }

}  // namespace orv
