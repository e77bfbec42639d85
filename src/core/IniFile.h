// The in-memory model of an INI text file used for the settings, language files, ".mpl"
// playlists and equalizer presets.
//
// The text format: lines end with CR LF (a lone CR or LF also ends a line on reading). Empty
// lines and lines starting with ';' are dropped, as is everything before the first section.
// "[Name]" starts a section (the name is not trimmed); other lines belong to the current
// section unchanged. In "Key=Value" the key is everything before the first '=', untrimmed.
// Section names and keys match without regard to ASCII case; the first match wins.
//
// Nothing in the format can carry a line break inside a name or a value, and on Linux a file
// name may hold one: written as it stands, "x\n[Main]\nShutdown=1" would add its own section
// and key to the file and come back cut. So a write whose section name, key or value holds a
// CR or LF is refused: it returns false and the store keeps what it had for that key (a
// missing section is not created either).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv {

class IniFile {
  struct Section;

 public:
  IniFile() = default;
  // Loads the file at `path` when it can be read; otherwise starts empty.
  explicit IniFile(std::string path);
  // Like the constructor, but a file that exists and cannot be read gives nullopt.
  static std::optional<IniFile> Open(std::string path);
  // A data file that is read at start-up and written back later (orv.ini, equalizer.ini): one
  // that exists but cannot be read starts empty, `error` receives the message to report, and
  // the store will not write over the file: UpdateFile fails as writing it in place would, so
  // the caller's per-user fallback takes the save.
  static IniFile OpenDataFile(std::string path, std::string* error);

  const std::string& FileName() const { return file_name_; }
  // A data file that exists but could not be read: it is never written over.
  bool WriteRefused() const { return write_refused_ != 0; }

  // Replaces the whole content with `text`, parsed as on reading.
  void SetText(std::string_view text);
  // The saved form: per section "[Name]", its lines, one empty line; CR LF line ends.
  std::string Text() const;

  // The value of a key, or nullopt when the section or key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The same without a copy, for readers of long sections; valid while the store is unchanged.
  std::optional<std::string_view> ValueView(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  int ReadInteger(std::string_view section, std::string_view key, int default_value) const;
  bool ReadBool(std::string_view section, std::string_view key, bool default_value) const;
  double ReadFloat(std::string_view section, std::string_view key, double default_value) const;

  // Each returns whether the value was written; see above for the one refusal.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  bool WriteFloat(std::string_view section, std::string_view key, double value);

  // One section's keys and values, for readers of long sections that look up many keys: the
  // section is found once. Valid while the store is unchanged; a missing section is empty.
  class SectionView {
   public:
    std::optional<std::string_view> Value(std::string_view key) const;
    // The names (text before the first '=') of the section's lines, in file order.
    std::vector<std::string_view> Keys() const;

   private:
    friend class IniFile;
    const Section* section_ = nullptr;
  };
  SectionView ViewSection(std::string_view section) const;

  bool SectionExists(std::string_view section) const;
  // The names (text before the first '=') of a section's lines, in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // The same without copies; valid while the store is unchanged.
  std::vector<std::string_view> SectionKeys(std::string_view section) const;
  std::vector<std::string> ReadSections() const;
  void EraseSection(std::string_view section);

  // Writes the saved form to FileName(); returns 0 or the errno value of the failure.
  int UpdateFile() const;

 private:
  // Names compared without regard to ASCII case, looked up without a copy.
  struct CaseInsensitiveHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const;
  };
  struct CaseInsensitiveEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using NameIndex =
      std::unordered_map<std::string, size_t, CaseInsensitiveHash, CaseInsensitiveEqual>;

  // The first line of each key in a section's lines, by open addressing over line numbers:
  // a playlist holds a key per row, so the index must cost no more than the lines themselves.
  class KeyIndex {
   public:
    // The number of the first line whose key is `key`, or npos.
    size_t Find(const std::vector<std::string>& lines, std::string_view key) const;
    // The number of an earlier line whose key is `key`; without one, records line `number`
    // (which need not exist yet) for the key and gives npos.
    size_t FindOrAdd(const std::vector<std::string>& lines, size_t number, std::string_view key);
    // Room for `count` keys without growing on the way.
    void Reserve(size_t count);

   private:
    // The slot holding `key`, or the empty slot where it belongs.
    size_t Slot(const std::vector<std::string>& lines, std::string_view key, uint64_t hash) const;
    // Moves every entry into a table of `size` slots, a power of two.
    void Grow(size_t size);

    std::vector<uint64_t> slots_;
    size_t used_ = 0;
  };

  struct Section {
    std::string name;
    std::vector<std::string> lines;
    KeyIndex keys;

    // Indexes the keys of lines read in as a whole.
    void IndexKeys();
  };

  const Section* Find(std::string_view section) const;
  Section& FindOrAppend(std::string_view section);
  void AppendSection(std::string name);

  std::string file_name_;
  std::vector<Section> sections_;
  NameIndex section_index_;  // each name's first section
  int write_refused_ = 0;    // the read error of a data file that must not be replaced
};

// The key of a "Key=Value" line, when the line has a '='.
std::optional<std::string_view> LineKey(std::string_view line);
// True for a line that starts a section: '[' first and ']' last, nothing trimmed.
bool IsSectionHeader(std::string_view line);
// True when `text` holds a CR or LF, which no line of the file can carry.
bool HasLineBreak(std::string_view text);

// The data files (orv.ini, playlist.mpl, equalizer.ini) share one rule: a file that exists but
// cannot be read is reported once, with the system's reason, and is never written over or
// deleted; its save goes where the per-user fallback sends it.
//
// "Cannot open file PATH. REASON" for a read that failed with `error`.
std::string UnreadableDataFileMessage(const std::string& path, int error);
// For a data file read by other means: that message when the file exists and cannot be read
// (a FIFO, a device or a folder included), else empty.
std::string DataFileReadError(const std::string& path);

}  // namespace orv
