/*
 * Keeps the list of left-off positions in an INI file, holding nothing in memory between calls.
 * RecallPosition reads the file and searches it; KeepPosition and ForgetPosition go through
 * ChangeStore, which reads, edits and saves in one go. The order of the list carries the age of
 * the entries, so a kept position goes in at the front and the cap cuts from the back.
 */
#include "playback/ResumePositions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "util/Text.h"

namespace orv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes from 0x80 up are left to EncodeResumeName, which must see the whole sequence to judge
// them. "%" has to be escaped itself, or a name holding "%41" would come back with "A" in its
// place.
bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '%' || byte == '=' || byte == '[' || byte == ']' ||
         byte == ';';
}

int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// "SECONDS NAME" of one line, or nullopt when the line is not one.
std::optional<KeptPosition> ReadLine(std::string_view value) {
  // Only the first space separates; later ones belong to the name.
  const size_t space = value.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<double> seconds = ParseFloat(value.substr(0, space));
  // Written as !(x >= 0) so that NaN is refused as well, which x < 0 would let through.
  if (!seconds || !(*seconds >= 0) || *seconds > kResumeMaxSeconds) return std::nullopt;
  std::optional<std::string> media = DecodeResumeName(value.substr(space + 1));
  if (!media) return std::nullopt;
  return KeptPosition{std::move(*media), *seconds};
}

IniFile OpenStore(const DataFolders& folders) {
  std::string unreadable;  // an unreadable store is as good as none: nothing is resumed
  return OpenDataFile(folders, kResumeFileName, &unreadable);
}

// Reads the store afresh, lets `change` edit its entries, and saves them when it says so.
bool ChangeStore(const DataFolders& folders,
                 const std::function<bool(std::vector<KeptPosition>&)>& change) {
  IniFile file = OpenStore(folders);
  std::vector<KeptPosition> positions = ReadKeptPositions(file);
  // False from `change` means there is nothing to save, which counts as success.
  if (!change(positions)) return true;
  WriteKeptPositions(positions, file);
  return SaveDataFile(file, folders, kResumeFileName);
}

// Names are compared byte for byte, so two spellings that differ in letter case are separate
// entries.
void Erase(std::vector<KeptPosition>& positions, const std::string& media) {
  std::erase_if(positions, [&](const KeptPosition& kept) { return kept.media == media; });
}

}  // namespace

std::string EncodeResumeName(std::string_view name) {
  std::string text;
  text.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x80) {
      char32_t code = 0;
      // A well-formed sequence is copied whole. Otherwise just this byte is escaped and the next
      // one is judged afresh: a lone 0xE9 becomes "%E9", from its high half 14 and low half 9.
      if (const size_t length = Utf8Sequence(name.substr(i), code); length > 0) {
        text.append(name.substr(i, length));
        i += length;
        continue;
      }
    }
    if (byte >= 0x80 || NeedsEscape(byte)) {
      text += '%';
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
    } else {
      text += static_cast<char>(byte);
    }
    ++i;
  }
  return text;
}

std::optional<std::string> DecodeResumeName(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string name;
  name.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      name += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2 and is refused at i = 0, while "%41"
    // passes.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

std::vector<KeptPosition> ReadKeptPositions(const IniFile& file) {
  std::vector<KeptPosition> positions;
  std::unordered_set<std::string> seen;
  const IniFile::SectionView section = file.ViewSection(kResumeSection);
  for (const std::string_view key : section.Keys()) {
    // The cap counts accepted entries, so damaged or repeated lines take no place from good ones.
    if (positions.size() == kResumeMaxKept) break;
    const std::optional<std::string_view> value = section.Value(key);
    if (!value) continue;
    std::optional<KeptPosition> kept = ReadLine(*value);
    // The name is copied into `seen` before the entry is moved from, and the first line with a
    // name wins.
    if (kept && seen.insert(kept->media).second) positions.push_back(std::move(*kept));
  }
  return positions;
}

void WriteKeptPositions(const std::vector<KeptPosition>& positions, IniFile& file) {
  file.SetText("");
  // KeepPosition can hand over one entry more than the cap, 200 read plus the new one; the last,
  // which is the oldest, is then left out.
  const size_t count = std::min(positions.size(), kResumeMaxKept);
  for (size_t i = 0; i < count; ++i) {
    // Tenths of a second are all a resumed start needs.
    const double seconds = std::round(positions[i].seconds * 10) / 10;
    file.WriteString(kResumeSection, std::to_string(i + 1),
                     FormatFloat(seconds) + " " + EncodeResumeName(positions[i].media));
  }
}

std::optional<double> RecallPosition(const DataFolders& folders, const std::string& media) {
  for (const KeptPosition& kept : ReadKeptPositions(OpenStore(folders))) {
    if (kept.media == media) return kept.seconds;
  }
  return std::nullopt;
}

bool KeepPosition(const DataFolders& folders, const std::string& media, double seconds) {
  // The same limits as in ReadLine, and no empty name, which DecodeResumeName refuses: what is
  // saved here can be read back.
  if (media.empty() || !(seconds >= 0) || seconds > kResumeMaxSeconds) return false;
  return ChangeStore(folders, [&](std::vector<KeptPosition>& positions) {
    // Erasing has to come first; after the insertion it would remove the new entry too.
    Erase(positions, media);
    positions.insert(positions.begin(), {media, seconds});
    return true;
  });
}

bool ForgetPosition(const DataFolders& folders, const std::string& media) {
  return ChangeStore(folders, [&](std::vector<KeptPosition>& positions) {
    const size_t before = positions.size();
    Erase(positions, media);
    return positions.size() != before;
  });
}

}  // namespace orv
