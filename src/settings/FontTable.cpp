/*
 * Builds the sorted font choice from a table of entries and maps a chosen name back to a file.
 * FontNames filters the table and passes the rest to SortedUniqueNames, whose removal of
 * duplicates relies on the sort putting equal names side by side. FontFileIn searches the table in
 * its given order instead, so the first matching entry supplies the file.
 */
#include "settings/FontTable.h"

#include <algorithm>

#include "util/Text.h"

namespace orv {
namespace {

// The unsigned result puts bytes above 0x7F after ASCII, whether or not plain char is signed.
unsigned char FoldedByte(char c) {
  return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Case-insensitive for ASCII letters, then byte order, so that the order is total.
bool NameBefore(std::string_view a, std::string_view b) {
  const auto folded_less = [](char x, char y) { return FoldedByte(x) < FoldedByte(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded_less)) {
    return true;
  }
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded_less)) {
    return false;
  }
  // Reached only when the names differ at most in case: "ARIAL" then goes before "Arial", and both
  // stay listed, since std::unique drops exact repeats only.
  return a < b;
}

bool IsTrueTypeFile(std::string_view file) {
  const size_t dot = file.rfind('.');
  return dot != std::string_view::npos && AsciiUpper(file.substr(dot)) == ".TTF";
}

}  // namespace

std::vector<std::string> SortedUniqueNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), NameBefore);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> FontNames(const std::vector<FontEntry>& fonts, bool truetype_only) {
  std::vector<std::string> names;
  names.reserve(fonts.size());
  for (const FontEntry& font : fonts) {
    if (font.name.empty() || (truetype_only && !IsTrueTypeFile(font.file))) continue;
    names.push_back(font.name);
  }
  return SortedUniqueNames(std::move(names));
}

std::string FontFileIn(const std::vector<FontEntry>& fonts, std::string_view name,
                       const std::string& fonts_folder) {
  if (name.empty()) return {};
  const auto font = std::find_if(fonts.begin(), fonts.end(), [name](const FontEntry& entry) {
    return EqualsIgnoringCase(entry.name, name);
  });
  if (font == fonts.end()) return {};
  std::string file = AsciiLower(font->file);
  const bool bare = file.find_first_of("\\:") == std::string::npos;
  if (file.empty() || !bare || fonts_folder.empty()) return file;
  return fonts_folder.back() == '\\' ? fonts_folder + file : fonts_folder + "\\" + file;
}

}  // namespace orv
