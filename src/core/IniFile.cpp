#include "IniFile.h"

#include <cerrno>

#include "FileIo.h"
#include "Text.h"

namespace orv {

std::optional<std::string_view> LineKey(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

std::string UnreadableDataFileMessage(const std::string& path, int error) {
  return "Cannot open file " + path + ". " + ReadErrorText(error);
}

std::string DataFileReadError(const std::string& path) {
  int error = 0;
  if (OpenForReading(path, &error) || error == ENOENT || error == ENOTDIR) return {};
  return UnreadableDataFileMessage(path, error);
}

size_t IniFile::CaseInsensitiveHash::operator()(std::string_view text) const {
  size_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(AsciiUpper(c));
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool IniFile::CaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsIgnoringCase(a, b);
}

void IniFile::Section::Append(std::string line) {
  if (const std::optional<std::string_view> key = LineKey(line)) {
    keys.try_emplace(std::string(*key), lines.size());
  }
  lines.push_back(std::move(line));
}

IniFile::IniFile(std::string path) : file_name_(std::move(path)) {
  if (const std::optional<std::string> text = ReadWholeFile(file_name_)) SetText(*text);
}

std::optional<IniFile> IniFile::Open(std::string path) {
  IniFile ini;
  ini.file_name_ = std::move(path);
  const FileBytes read = ReadFileBytes(ini.file_name_);
  if (read.bytes) {
    ini.SetText(*read.bytes);
  } else if (!read.Missing()) {
    return std::nullopt;
  }
  return ini;
}

IniFile IniFile::OpenDataFile(std::string path, std::string* error) {
  IniFile ini;
  ini.file_name_ = std::move(path);
  const FileBytes read = ReadFileBytes(ini.file_name_);
  if (read.bytes) {
    ini.SetText(*read.bytes);
  } else if (!read.Missing()) {
    *error = UnreadableDataFileMessage(ini.file_name_, read.error);
    ini.write_refused_ = read.error > 0 ? read.error : EACCES;
  }
  return ini;
}

void IniFile::SetText(std::string_view text) {
  sections_.clear();
  section_index_.clear();
  for (std::string& line : SplitLines(text)) {
    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      AppendSection(line.substr(1, line.size() - 2));
    } else if (!sections_.empty()) {
      sections_.back().Append(std::move(line));
    }
  }
}

std::string IniFile::Text() const {
  size_t size = 0;
  for (const Section& section : sections_) {
    size += section.name.size() + 6;
    for (const std::string& line : section.lines) size += line.size() + 2;
  }
  std::string text;
  text.reserve(size);
  for (const Section& section : sections_) {
    text.append("[").append(section.name).append("]\r\n");
    for (const std::string& line : section.lines) text.append(line).append("\r\n");
    text.append("\r\n");
  }
  return text;
}

void IniFile::AppendSection(std::string name) {
  section_index_.try_emplace(name, sections_.size());
  sections_.push_back({std::move(name), {}, {}});
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  const auto it = section_index_.find(section);
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

IniFile::Section& IniFile::FindOrAppend(std::string_view section) {
  const auto it = section_index_.find(section);
  if (it != section_index_.end()) return sections_[it->second];
  AppendSection(std::string(section));
  return sections_.back();
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const Section* found = Find(section);
  if (found == nullptr) return std::nullopt;
  const auto it = found->keys.find(key);
  if (it == found->keys.end()) return std::nullopt;
  const std::string& line = found->lines[it->second];
  return line.substr(line.find('=') + 1);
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
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  if (const auto it = target.keys.find(key); it != target.keys.end()) {
    target.lines[it->second] = std::move(line);
  } else {
    target.Append(std::move(line));
  }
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
  const auto it = section_index_.find(section);
  if (it == section_index_.end()) return;
  sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // A later section of the same name now answers, and every later section moved up.
  section_index_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) section_index_.try_emplace(sections_[i].name, i);
}

int IniFile::UpdateFile() const {
  if (write_refused_ != 0) return write_refused_;
  return WriteFileAtomically(file_name_, Text());
}

}  // namespace orv
