// In-place changes of an INI file on disk, key by key, as the history lists are written:
// an existing key's line is replaced where it stands, a new key follows the last line of its
// section, and a missing section is appended at the end of the file. All other lines,
// comments included, stay as they are.
//
// What these lists write, the INI store (IniFile) reads back at the next start, so a line is a
// section header or a key line here exactly when it is one there: nothing is trimmed, a header
// has '[' first and ']' last, and a line with ';' first is a comment. A hand-edited
// " [Files] " is therefore no header, and the list is written to a "[Files]" that is one.
// As in the store, a write whose section, key or value holds a CR or LF is refused (it would
// add lines of its own to the file) and the file keeps what it had for that key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ProfileFile {
 public:
  // Reads the file as it is now; a missing file starts empty. A file that exists but cannot
  // be read is not saved over.
  explicit ProfileFile(std::string path);
  // The file at `path` as it will stand once `text` is written there.
  ProfileFile(std::string path, std::string_view text);

  // Returns whether the value was written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key's line from the section; false when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);

  // The lines as they stand, each ended by CR LF.
  std::string Text() const;

  // Writes the file back through the atomic writer; 0 or the errno value of the failure.
  int Save() const;

 private:
  // The index of the section's header line, or lines_.size().
  size_t FindSection(std::string_view section) const;
  // The index of the key's line in the section starting at `header`, or lines_.size().
  size_t FindKey(size_t header, std::string_view key) const;

  std::string path_;
  std::vector<std::string> lines_;
  int read_error_ = 0;
};

}  // namespace orv
