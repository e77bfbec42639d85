// The freedesktop association files: mimeapps.list (groups of "type=id;id;" lines) and the
// desktop entries the ids name.
//
// A mimeapps.list belongs to the user and to other programs as much as to us, so an edit
// changes exactly the one line it is about and keeps every other byte: comments, blank lines,
// other groups and types, their order and their line ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr char kDefaultApplications[] = "Default Applications";
inline constexpr char kAddedAssociations[] = "Added Associations";
inline constexpr char kRemovedAssociations[] = "Removed Associations";

class MimeAppsList {
 public:
  // The file's lines; nullopt when the text is no key file: a line that is neither blank, a
  // "#" comment, a "[group]" header nor a "key=value" line inside a group.
  static std::optional<MimeAppsList> Parse(std::string_view text);

  // The ids of `type` in the first `group` of that name, in order; empty when there are none.
  std::vector<std::string> Entries(std::string_view group, std::string_view type) const;
  // The whole line of `type` in `group`, without its line end.
  std::optional<std::string> Line(std::string_view group, std::string_view type) const;
  bool HasGroup(std::string_view group) const;
  // True when the group holds no line at all (no key, no comment, no blank line).
  bool GroupIsEmpty(std::string_view group) const;

  // Replaces the line of `type` in `group` by `line`, or adds it after the group's last key;
  // a missing group is appended at the end of the file. Returns true when the group had to
  // be made. New lines take the line end the file already uses.
  bool SetLine(std::string_view group, std::string_view type, const std::string& line);
  // Removes the line of `type` from `group`; false when there was none.
  bool RemoveLine(std::string_view group, std::string_view type);
  // Removes the group's header line when the group holds nothing else.
  void RemoveEmptyGroup(std::string_view group);
  bool Empty() const;

  std::string Text() const;

 private:
  struct TextLine {
    std::string content;
    // "\n" or "\r\n"; on the last line also "\r" or empty, when no line feed ends the file
    std::string end;
  };
  // True for a last line that no line feed ends.
  static bool Unterminated(const TextLine& line);
  // The first line and one past the last line of the first group named `group`.
  std::optional<std::pair<size_t, size_t>> GroupRange(std::string_view group) const;
  // The number of the line of `type` in the range, when there is one.
  std::optional<size_t> FindKey(size_t begin, size_t end, std::string_view type) const;
  // The line end of the file's first line that has one.
  std::string NewLineEnd() const;
  // A line added after a last line without a line end takes over that form, and removing
  // such a line gives it back, so that an add and a remove leave the file as it was.
  void InsertLine(size_t at, std::string content);
  void EraseLine(size_t at);

  std::vector<TextLine> lines_;
};

// The key of a "key=value" line (blanks before "=" dropped) and its value (blanks after "="
// dropped); nullopt for any other line.
std::optional<std::pair<std::string_view, std::string_view>> SplitKeyLine(std::string_view line);

// The ids of a ";"-separated list, blanks around each dropped, empty ones skipped.
std::vector<std::string> SplitIdList(std::string_view value);

// A value of a key file's string type read back: "\s", "\n", "\t", "\r" and "\\" unescaped.
std::string UnescapeKeyFileString(std::string_view value);

// `path` as the program of a desktop entry's Exec key, written so that the desktop reads
// exactly `path` back: quoted when it holds a character the desktop entry rules reserve
// (blanks, quotes, "\", "$", "`", and the like), "%" doubled, and escaped once more as a key
// file string value.
std::string DesktopExecProgram(std::string_view path);

// The program's own desktop entry: an application named Orvane that opens files with
// `program_path` and lists `mime_types`.
std::string OrvaneDesktopEntry(std::string_view program_path,
                               const std::vector<std::string>& mime_types);

}  // namespace orv
