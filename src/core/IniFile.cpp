/*
 * Keeps INI text as sections of raw lines and answers lookups through two indexes: one from
 * section name to position in sections_, and one per section from key to line number. SetText
 * splits the text, fills the sections and then indexes their keys; reads go through Find and
 * KeyIndex::Find, and all writes end in WriteString. Both indexes hold positions, not pointers or
 * copied lines, so removing or reordering sections or lines calls for a rebuild. Text turns the
 * sections back into file form, and UpdateFile writes that unless an earlier failed read forbids
 * it.
 */
#include "core/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/FileIo.h"
#include "util/Text.h"

namespace orv {

// The result is a view into `line` and lives no longer than it. "a=b=c" gives "a", and "=x" gives
// an empty key, which is not the same as nullopt.
std::optional<std::string_view> LineKey(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

// The length test keeps a lone "[" from serving as both brackets; "[]" is a section with an empty
// name.
bool IsSectionHeader(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// An empty view may have a null data pointer, which memchr must not receive even with a length of
// zero.
bool HasLineBreak(std::string_view text) {
  // Two scans for one byte each are far quicker than one scan for either.
  return !text.empty() && (std::memchr(text.data(), '\n', text.size()) != nullptr ||
                           std::memchr(text.data(), '\r', text.size()) != nullptr);
}

std::string UnreadableDataFileMessage(const std::string& path, int error) {
  return "Cannot open file " + path + ". " + ReadErrorText(error);
}

// A missing file counts as no error. `error` is looked at only after the open has failed.
std::string DataFileReadError(const std::string& path) {
  int error = 0;
  if (OpenForReading(path, &error) || IsNotFoundError(error)) return {};
  return UnreadableDataFileMessage(path, error);
}

namespace {

// Only ASCII letters change, whatever the locale, so the bytes of UTF-8 text outside ASCII compare
// exactly.
char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the folded bytes. Names that FoldedEqual calls equal must hash alike, so both have
// to use the same folding.
uint64_t FoldedHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    // Without the cast a negative char would be sign-extended and flip the upper bits of the hash.
    hash ^= static_cast<unsigned char>(Folded(c));
    hash *= 1099511628211ULL;
  }
  // The index takes the high bits, which FNV leaves poorly mixed for keys that differ only in
  // their last character (0, 1, 2, ...).
  hash ^= hash >> 33;
  // Multiplying by an odd number and the shifts around it are reversible, so this mixing adds no
  // collisions of its own.
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  return hash;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case, without folding
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// The key of a line known to have one.
std::string_view KeyOf(const std::string& line) {
  return std::string_view(line).substr(0, line.find('='));
}

}  // namespace

size_t IniFile::CaseInsensitiveHash::operator()(std::string_view text) const {
  return static_cast<size_t>(FoldedHash(text));
}

bool IniFile::CaseInsensitiveEqual::operator()(std::string_view a, std::string_view b) const {
  return FoldedEqual(a, b);
}

// A slot holds the line number + 1 in its low half (0: empty) and the high half of the key's
// hash, which also picks the first slot to probe; probing compares hashes and reads a line
// only when they match.
namespace {

constexpr uint64_t kLineMask = 0xffffffffULL;

uint64_t KeyHash(std::string_view key) { return FoldedHash(key); }
uint64_t HashHalf(uint64_t hash) { return hash & ~kLineMask; }
// Uses only the half of the hash that an entry keeps, so Grow can place an entry without its key.
// With 16 slots (mask 15) a high half of 0x25 starts at slot 5.
size_t FirstSlot(uint64_t hash, size_t mask) { return static_cast<size_t>(hash >> 32) & mask; }

}  // namespace

// The table must have a power-of-two size and at least one empty slot: the mask relies on the
// first, the end of the loop on the second. FindOrAdd keeps at least half of the slots empty.
size_t IniFile::KeyIndex::Slot(const std::vector<std::string>& lines, std::string_view key,
                               uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = FirstSlot(hash, mask);; slot = (slot + 1) & mask) {
    const uint64_t entry = slots_[slot];
    // An empty slot proves the key absent, because entries are never removed one by one and so
    // leave no gaps in a probe run.
    if (entry == 0) return slot;
    if ((entry & ~kLineMask) == HashHalf(hash) &&
        FoldedEqual(KeyOf(lines[(entry & kLineMask) - 1]), key)) {
      return slot;
    }
  }
}

size_t IniFile::KeyIndex::Find(const std::vector<std::string>& lines, std::string_view key) const {
  // A new index has no slots at all, and Slot would then work with a wrapped mask and read outside
  // the table.
  if (used_ == 0) return std::string::npos;
  const uint64_t entry = slots_[Slot(lines, key, KeyHash(key))];
  return entry == 0 ? std::string::npos : static_cast<size_t>((entry & kLineMask) - 1);
}

// An entry already there is left alone, which is what makes the first of several equal keys win.
// When npos comes back, the caller must put the line at `number` before the next lookup, since
// probing may read it.
size_t IniFile::KeyIndex::FindOrAdd(const std::vector<std::string>& lines, size_t number,
                                    std::string_view key) {
  // Growing comes before the reference into slots_ is taken, as it replaces the table. With 16
  // slots the ninth key gives 18 > 16 and the table goes to 32.
  if ((used_ + 1) * 2 > slots_.size()) Grow(std::max<size_t>(16, slots_.size() * 2));
  const uint64_t hash = KeyHash(key);
  uint64_t& entry = slots_[Slot(lines, key, hash)];
  if (entry != 0) return static_cast<size_t>((entry & kLineMask) - 1);
  entry = HashHalf(hash) | (static_cast<uint64_t>(number) + 1);
  ++used_;
  return std::string::npos;
}

// Needs no lines and no key comparison: the entries are already distinct, so each takes the first
// free slot of its probe run. used_ stays the same.
void IniFile::KeyIndex::Grow(size_t size) {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(size, 0);
  const size_t mask = slots_.size() - 1;
  for (const uint64_t entry : old) {
    if (entry == 0) continue;
    // The entry stands in for the full hash, since FirstSlot ignores the low half that holds the
    // line number.
    size_t slot = FirstSlot(entry, mask);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

// Doubles until at most half the slots would be used: 10 keys need 20, so 16 becomes 32. The table
// never shrinks here.
void IniFile::KeyIndex::Reserve(size_t count) {
  size_t size = std::max<size_t>(16, slots_.size());
  while (size < count * 2) size *= 2;
  if (size != slots_.size()) Grow(size);
}

void IniFile::Section::IndexKeys() {
  // The line count is an upper limit for the keys, as lines without '=' are not indexed.
  keys.Reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const size_t equals = lines[i].find('='); equals != std::string::npos) {
      keys.FindOrAdd(lines, i, std::string_view(lines[i]).substr(0, equals));
    }
  }
}

// A failed read leaves no mark, so UpdateFile may later write to this path, unlike after
// OpenDataFile.
IniFile::IniFile(std::string path) : file_name_(std::move(path)) {
  if (const std::optional<std::string> text = ReadWholeFile(file_name_)) SetText(*text);
}

// A missing file still gives an empty store; only a refused one gives nullopt, and its message is
// dropped.
std::optional<IniFile> IniFile::Open(std::string path) {
  std::string error;
  IniFile ini = OpenDataFile(std::move(path), &error);
  if (ini.WriteRefused()) return std::nullopt;
  return ini;
}

// `error` must point to a string. It is left untouched when the file was read or is missing.
IniFile IniFile::OpenDataFile(std::string path, std::string* error) {
  IniFile ini;
  ini.file_name_ = std::move(path);
  const FileBytes read = ReadFileBytes(ini.file_name_);
  if (read.bytes) {
    ini.SetText(*read.bytes);
  } else if (!read.Missing()) {
    *error = UnreadableDataFileMessage(ini.file_name_, read.error);
    // The stored value must not be 0, which would mean that writing is allowed, so a failure
    // without a positive error number counts as access denied.
    ini.write_refused_ = read.error > 0 ? read.error : kErrorAccessDenied;
  }
  return ini;
}

// Leaves the file name and any write refusal as they are.
void IniFile::SetText(std::string_view text) {
  sections_.clear();
  section_index_.clear();
  for (const std::string_view line : SplitLineViews(text)) {
    // The empty test must come first, as front() needs a character. A line of spaces, or one with
    // a space before ';', is kept.
    if (line.empty() || line.front() == ';') continue;
    if (IsSectionHeader(line)) {
      // A repeated header makes a second section. It is kept for saving, but lookups reach only
      // the first.
      AppendSection(std::string(line.substr(1, line.size() - 2)));
    } else if (!sections_.empty()) {
      sections_.back().lines.emplace_back(line);
    }
  }
  for (Section& section : sections_) section.IndexKeys();
}

std::string IniFile::Text() const {
  size_t size = 0;
  for (const Section& section : sections_) {
    // The 6 are two brackets, the CR LF after them and the CR LF of the empty line. Section "A"
    // with the line "k=1" comes to 7 + 5 = 12 bytes.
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
  // Runs before the push, while size() is still the new section's position and `name` has not been
  // moved away. try_emplace leaves an earlier section of the same name in charge.
  section_index_.try_emplace(name, sections_.size());
  sections_.push_back({std::move(name), {}, {}});
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
  const auto it = section_index_.find(section);
  return it == section_index_.end() ? nullptr : &sections_[it->second];
}

// The reference holds until the next section is added or erased, since sections_ may move its
// elements.
IniFile::Section& IniFile::FindOrAppend(std::string_view section) {
  const auto it = section_index_.find(section);
  if (it != section_index_.end()) return sections_[it->second];
  AppendSection(std::string(section));
  return sections_.back();
}

IniFile::SectionView IniFile::ViewSection(std::string_view section) const {
  SectionView view;
  view.section_ = Find(section);
  return view;
}

std::optional<std::string_view> IniFile::SectionView::Value(std::string_view key) const {
  if (section_ == nullptr) return std::nullopt;
  const size_t number = section_->keys.Find(section_->lines, key);
  if (number == std::string::npos) return std::nullopt;
  const std::string_view line = section_->lines[number];
  // Only lines with '=' are indexed, so the find succeeds. "Key=" gives an empty value rather than
  // nullopt.
  return line.substr(line.find('=') + 1);
}

std::vector<std::string_view> IniFile::SectionView::Keys() const {
  std::vector<std::string_view> names;
  if (section_ == nullptr) return names;
  names.reserve(section_->lines.size());
  for (const std::string& line : section_->lines) {
    // A line without '=' gives an empty name, so positions here match those in `lines`; repeated
    // keys appear again.
    names.push_back(LineKey(line).value_or(std::string_view()));
  }
  return names;
}

std::optional<std::string_view> IniFile::ValueView(std::string_view section,
                                                   std::string_view key) const {
  return ViewSection(section).Value(key);
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::optional<std::string_view> value = ValueView(section, key);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// The default stands in for a missing key only; a key stored with an empty value gives an empty
// string.
std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  return Value(section, key).value_or(std::string(default_value));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int default_value) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? ParseInteger(*value).value_or(default_value) : default_value;
}

// Any integer other than 0 is true. Text that ParseInteger rejects gives the default.
bool IniFile::ReadBool(std::string_view section, std::string_view key, bool default_value) const {
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key,
                          double default_value) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? ParseFloat(*value).value_or(default_value) : default_value;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Tested before FindOrAppend, so a refused write cannot leave a new empty section behind.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  Section& target = FindOrAppend(section);
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  // Passes the position the new line will have; the push_back below then makes that true.
  const size_t existing = target.keys.FindOrAdd(target.lines, target.lines.size(), key);
  if (existing == std::string::npos) {
    target.lines.push_back(std::move(line));
  } else {
    // The replaced line keeps its key (up to letter case), so the index stays true.
    target.lines[existing] = std::move(line);
  }
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  return WriteString(section, key, FormatFloat(value));
}

bool IniFile::SectionExists(std::string_view section) const { return Find(section) != nullptr; }

std::vector<std::string_view> IniFile::SectionKeys(std::string_view section) const {
  return ViewSection(section).Keys();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  const std::vector<std::string_view> keys = SectionKeys(section);
  return std::vector<std::string>(keys.begin(), keys.end());
}

// A name that occurs in several sections is listed once for each.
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
  // Going in file order keeps the first-wins rule. Erasing "A" from A, B, a leaves B at 0 and a at
  // 1, so looking up "A" now gives 1.
  for (size_t i = 0; i < sections_.size(); ++i) section_index_.try_emplace(sections_[i].name, i);
}

int IniFile::UpdateFile() const {
  // Returns the error of the failed read without touching the file.
  if (write_refused_ != 0) return write_refused_;
  return WriteFileAtomically(file_name_, Text());
}

}  // namespace orv
