// The installed fonts as a choice by name, and a name's font file, from fontconfig.
#pragma once

#include <string>
#include <vector>

namespace orv {

// Replaces `list` with the full names of the installed scalable fonts, sorted without regard
// to ASCII case, each name once. With `truetype_only` only fonts the player can draw from
// their file alone are kept: TrueType or CFF outlines, and only the first face of a file (a
// later face of a collection is not the one the player would draw). False, with `list`
// untouched, when fontconfig cannot be set up. Reads the system's font catalogue afresh on
// every call.
bool ListFonts(std::vector<std::string>& list, bool truetype_only);

// The file of the font that ListFonts (with `truetype_only`) lists under `name`, or empty.
// The path is returned byte for byte as the system has it.
std::string FontFileOf(const std::string& name);

// Where a file dialog for font files opens: `home` + "/.local/share/fonts" when that folder
// exists, else "/usr/share/fonts".
std::string FontsFolder(const std::string& home);

}  // namespace orv
