// The installed fonts as a table of display names and their files, the form the system's
// catalogue of fonts takes on Windows (the registry's Fonts keys), and the rules that turn it
// into the panel's choice by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct FontEntry {
  std::string name;  // the display name, "Arial (TrueType)"
  std::string file;  // a bare file name in the fonts folder, or a full path
};

// The names sorted without regard to ASCII case (then by bytes, for a total order), each
// once.
std::vector<std::string> SortedUniqueNames(std::vector<std::string> names);

// The names of `fonts`, sorted and each once. With `truetype_only` only the fonts whose file
// ends in ".ttf" (any case) are kept: collections, other outline formats and bitmap fonts are
// not files the player draws from.
std::vector<std::string> FontNames(const std::vector<FontEntry>& fonts, bool truetype_only);

// The file of the first entry named `name` (the case of ASCII letters aside, as the registry
// compares names), lower-cased. A bare file name, with neither a backslash nor a drive colon,
// is put inside `fonts_folder` (with one backslash between); without a folder it stays bare.
// Empty when no entry has the name, and for an empty name.
std::string FontFileIn(const std::vector<FontEntry>& fonts, std::string_view name,
                       const std::string& fonts_folder);

}  // namespace orv
