/*
 * Edits a mimeapps.list text in place and builds the desktop entry that such a list can name.
 * Parse keeps every line with its own line end, so Text gives unedited input back byte for byte.
 * Lookups go from GroupRange to FindKey, and changes go through InsertLine and EraseLine, which
 * preserve how the file ends. The positions these pass around are line indexes, which an insertion
 * or removal can make stale.
 */
#include "settings/MimeAppsList.h"

#include <algorithm>
#include <utility>

namespace orv {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsBlankOrComment(std::string_view line) {
  const std::string_view trimmed = TrimBlanks(line);
  return trimmed.empty() || trimmed.front() == '#';
}

// The name of a "[group]" header line.
std::optional<std::string_view> GroupName(std::string_view line) {
  // The bracket must be the very first character, while blanks after the closing one are allowed.
  // A lone "[" fails the check for ']', so the name's length below cannot wrap around.
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.back() != ']') return std::nullopt;
  return trimmed.substr(1, trimmed.size() - 2);
}

}  // namespace

// Both views point into `line`, which must outlive them. Blanks after the value are kept:
// "video/mp4 = a.desktop; " gives "video/mp4" and "a.desktop; ".
std::optional<std::pair<std::string_view, std::string_view>> SplitKeyLine(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  if (key.empty()) return std::nullopt;
  std::string_view value = line.substr(equals + 1);
  // A value of blanks alone gives npos, which the minimum turns into removing all of it.
  value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
  return std::make_pair(key, value);
}

// Empty places are skipped, so "a.desktop;;b.desktop;" gives two ids.
std::vector<std::string> SplitIdList(std::string_view value) {
  std::vector<std::string> ids;
  while (!value.empty()) {
    const size_t semicolon = value.find(';');
    const std::string_view id = TrimBlanks(value.substr(0, semicolon));
    if (!id.empty()) ids.emplace_back(id);
    if (semicolon == std::string_view::npos) break;
    value.remove_prefix(semicolon + 1);
  }
  return ids;
}

// One pass from left to right, so an escaped backslash followed by "s" gives a backslash and an
// "s", not a space. A backslash at the very end stays as it is.
std::string UnescapeKeyFileString(std::string_view value) {
  std::string text;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (const char next = value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        // An unknown escape keeps both characters, so "\;" comes through unchanged.
        text += '\\';
        text += next;
        break;
    }
  }
  return text;
}

// Refuses the whole text when a line is not a header, a key line, a blank or a comment, or when a
// key line comes before the first group. Text that ends in a line feed gets no extra empty line.
std::optional<MimeAppsList> MimeAppsList::Parse(std::string_view text) {
  MimeAppsList list;
  bool in_group = false;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    TextLine line;
    if (newline == std::string_view::npos) {
      line.content = std::string(text);
      text = {};
    } else {
      line.content = std::string(text.substr(0, newline));
      line.end = "\n";
      text.remove_prefix(newline + 1);
    }
    // A carriage return before the line end, or before the end of the file, is part of the
    // line end: the desktop reads "[Group]\r" as a group header on the last line too.
    if (!line.content.empty() && line.content.back() == '\r') {
      line.content.pop_back();
      line.end.insert(0, "\r");
    }
    if (GroupName(line.content)) {
      in_group = true;
    } else if (!IsBlankOrComment(line.content) && (!in_group || !SplitKeyLine(line.content))) {
      return std::nullopt;
    }
    list.lines_.push_back(std::move(line));
  }
  return list;
}

// Gives the header's index and the index just past the group's last line. When a group name occurs
// twice, only the first is found.
std::optional<std::pair<size_t, size_t>> MimeAppsList::GroupRange(std::string_view group) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (GroupName(lines_[i].content) != group) continue;
    size_t end = i + 1;
    while (end < lines_.size() && !GroupName(lines_[end].content)) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

// The first of several lines with the same key wins, and the later ones are not seen.
std::optional<size_t> MimeAppsList::FindKey(size_t begin, size_t end, std::string_view type) const {
  for (size_t i = begin; i < end; ++i) {
    if (IsBlankOrComment(lines_[i].content)) continue;
    const auto key_value = SplitKeyLine(lines_[i].content);
    if (key_value && key_value->first == type) return i;
  }
  return std::nullopt;
}

// The line comes back whole, with its spacing, in the form SetLine takes.
std::optional<std::string> MimeAppsList::Line(std::string_view group, std::string_view type) const {
  const auto range = GroupRange(group);
  if (!range) return std::nullopt;
  const auto found = FindKey(range->first + 1, range->second, type);
  if (!found) return std::nullopt;
  return lines_[*found].content;
}

std::vector<std::string> MimeAppsList::Entries(std::string_view group,
                                               std::string_view type) const {
  const std::optional<std::string> line = Line(group, type);
  if (!line) return {};
  // FindKey accepts only lines that SplitKeyLine can split, so there is a value to read here.
  return SplitIdList(SplitKeyLine(*line)->second);
}

bool MimeAppsList::HasGroup(std::string_view group) const { return GroupRange(group).has_value(); }

// A group that holds only a comment or a blank line does not count as empty.
bool MimeAppsList::GroupIsEmpty(std::string_view group) const {
  const auto range = GroupRange(group);
  return range && range->second == range->first + 1;
}

// A lone carriage return counts as unterminated; only a line feed ends a line.
bool MimeAppsList::Unterminated(const TextLine& line) {
  return line.end.empty() || line.end.back() != '\n';
}

// The first terminated line sets the style, so a line added to a "\r\n" file normally ends in
// "\r\n" too.
std::string MimeAppsList::NewLineEnd() const {
  for (const TextLine& line : lines_) {
    if (!Unterminated(line)) return line.end;
  }
  return "\n";
}

void MimeAppsList::InsertLine(size_t at, std::string content) {
  TextLine line{std::move(content), NewLineEnd()};
  // A last line without a line feed keeps that form: the new line becomes the one without,
  // and takes over what ended the file ("" or a lone carriage return).
  if (at == lines_.size() && !lines_.empty() && Unterminated(lines_.back())) {
    TextLine& last = lines_.back();
    std::swap(last.end, line.end);
    // A carriage return still at the end of the line would be read as part of a bare line
    // feed's end; with one of its own before the line feed it stays the line's.
    if (last.end == "\n" && !last.content.empty() && last.content.back() == '\r') {
      last.end = "\r\n";
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

// When the unterminated last line goes, the one before takes over its end: "a=1\nb=2" without its
// second line becomes "a=1", again with no line feed.
void MimeAppsList::EraseLine(size_t at) {
  if (at + 1 == lines_.size() && Unterminated(lines_[at]) && at > 0) {
    lines_[at - 1].end = lines_[at].end;
  }
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
}

// `line` is stored as given, so it must be a whole key line for `type` without a line break. The
// result is true only when the group had to be made, whether or not an older key line was
// replaced.
bool MimeAppsList::SetLine(std::string_view group, std::string_view type, const std::string& line) {
  auto range = GroupRange(group);
  const bool made = !range;
  if (made) {
    InsertLine(lines_.size(), "[" + std::string(group) + "]");
    range = std::make_pair(lines_.size() - 1, lines_.size());
  }
  if (const auto found = FindKey(range->first + 1, range->second, type)) {
    lines_[*found].content = line;
    return made;
  }
  // After the group's last key, so that blank lines and comments that lead into the next
  // group stay with it.
  size_t at = range->first + 1;
  // With a header at 0, a key at 1, a blank line at 2 and the next header at 3, `at` ends as 2 and
  // the new line goes above the blank.
  for (size_t i = range->first + 1; i < range->second; ++i) {
    if (!IsBlankOrComment(lines_[i].content)) at = i + 1;
  }
  InsertLine(at, line);
  return made;
}

// The header stays even when its last key goes; RemoveEmptyGroup is the separate step that takes
// it out.
bool MimeAppsList::RemoveLine(std::string_view group, std::string_view type) {
  const auto range = GroupRange(group);
  if (!range) return false;
  const auto found = FindKey(range->first + 1, range->second, type);
  if (!found) return false;
  EraseLine(*found);
  return true;
}

void MimeAppsList::RemoveEmptyGroup(std::string_view group) {
  const auto range = GroupRange(group);
  if (range && range->second == range->first + 1) EraseLine(range->first);
}

bool MimeAppsList::Empty() const { return lines_.empty(); }

std::string MimeAppsList::Text() const {
  std::string text;
  for (const TextLine& line : lines_) text += line.content + line.end;
  return text;
}

// Escapes twice, in the reverse of the order a reader undoes it. The path /opt/a$b is first quoted
// as "/opt/a\$b", then its backslash is doubled, giving "/opt/a\\$b". A backslash in the path
// itself ends up as four.
std::string DesktopExecProgram(std::string_view path) {
  // The characters that make the desktop entry rules ask for a quoted argument.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = path.find_first_of(kReserved) != std::string_view::npos || path.empty();
  std::string argument = quote ? "\"" : "";
  for (const char c : path) {
    // A single percent sign would start a field code such as %F, so a literal one is doubled,
    // quoted or not.
    if (c == '%') {
      argument += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
    argument += c;
  }
  if (quote) argument += '"';
  // The Exec value is a string value as well: its own escapes are undone before the quoting
  // is read.
  std::string value;
  for (const char c : argument) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
        break;
    }
  }
  return value;
}

// Each type is followed by a semicolon, the last one too. The " %F" is added after the path has
// been escaped, so it stays a field code, which the desktop replaces with the chosen files.
std::string OrvaneDesktopEntry(std::string_view program_path,
                               const std::vector<std::string>& mime_types) {
  std::string types;
  for (const std::string& type : mime_types) types += type + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvane\n"
         "GenericName=Media Player\n"
         "Comment=Plays media files with MPlayer\n"
         "Exec=" +
         DesktopExecProgram(program_path) +
         " %F\n"
         "Terminal=false\n"
         "Categories=AudioVideo;Player;Video;\n"
         "MimeType=" +
         types + "\n";
}

}  // namespace orv
