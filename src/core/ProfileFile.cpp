/*
 * Keeps an INI file as a list of lines and edits single lines in it, so that whatever is not
 * edited survives. An edit first finds the section's header, then the key's line between it and
 * the next header; both searches answer lines_.size() when they find nothing. Edits change memory
 * only. Save puts the text on disk, unless the constructor noted a read error, which Save then
 * returns instead of writing.
 */
#include "core/ProfileFile.h"

#include <optional>

#include "core/IniFile.h"
#include "util/FileIo.h"
#include "util/Text.h"

namespace orv {
namespace {

// The name of a "[Name]" line, as the INI store reads it.
std::optional<std::string_view> SectionName(std::string_view line) {
  if (!IsSectionHeader(line)) return std::nullopt;
  return line.substr(1, line.size() - 2);
}

bool IsKeyLine(std::string_view line, std::string_view key) {
  if (line.starts_with(';')) return false;
  const std::optional<std::string_view> line_key = LineKey(line);
  return line_key && EqualsIgnoringCase(*line_key, key);
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {
  const FileBytes read = ReadFileBytes(path_);
  if (read.bytes) lines_ = SplitLines(*read.bytes);
  // Writing back what could not be read would lose the file.
  if (!read.bytes && !read.Missing())
    read_error_ = read.error > 0 ? read.error : kErrorAccessDenied;
}

ProfileFile::ProfileFile(std::string path, std::string_view text)
    : path_(std::move(path)), lines_(SplitLines(text)) {}

// The first matching header wins, so keys under a second header of the same name are neither found
// nor changed.
size_t ProfileFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines_[i]);
    if (name && EqualsIgnoringCase(*name, section)) return i;
  }
  return lines_.size();
}

size_t ProfileFile::FindKey(size_t header, std::string_view key) const {
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    if (IsKeyLine(lines_[i], key)) return i;
  }
  return lines_.size();
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  std::string line = std::string(key) + "=" + std::string(value);
  const size_t header = FindSection(section);
  if (header == lines_.size()) {
    // A blank line sets the new section apart; an empty list, or one that already ends in an empty
    // line, gets none.
    if (!lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
    return true;
  }
  if (const size_t at = FindKey(header, key); at < lines_.size()) {
    lines_[at] = std::move(line);
    return true;
  }
  // A new key follows the section's last non-empty line.
  size_t insert_at = header + 1;
  // With the header at 0, "Item1=a" at 1, an empty line at 2 and "[Main]" at 3, insert_at ends as
  // 2, so the new key stays above the gap. A section without lines takes it right below its
  // header.
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    if (!Trim(lines_[i]).empty()) insert_at = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(line));
  return true;
}

bool ProfileFile::DeleteKey(std::string_view section, std::string_view key) {
  const size_t header = FindSection(section);
  if (header == lines_.size()) return false;
  const size_t at = FindKey(header, key);
  if (at == lines_.size()) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

std::string ProfileFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\r\n";
  return text;
}

int ProfileFile::Save() const {
  if (read_error_ != 0) return read_error_;
  return WriteFileAtomically(path_, Text());
}

}  // namespace orv
