// The installed fonts as a choice by name, and a name's font file: from fontconfig on Linux,
// from the registry's table of installed fonts on Windows.
#pragma once

#include <string>
#include <vector>

namespace orv {

// Replaces `list` with the names of the installed fonts, sorted without regard to ASCII case,
// each name once. False, with `list` untouched, when the system's catalogue cannot be read.
// Read afresh on every call.
//
// Linux: the full names of the scalable fonts; with `truetype_only` only fonts the player can
// draw from their file alone are kept: TrueType or CFF outlines, and only the first face of a
// file (a later face of a collection is not the one the player would draw).
// Windows: the value names of the Fonts key of the machine and then of the user ("Arial
// (TrueType)"); with `truetype_only` only those whose file ends in ".ttf".
bool ListFonts(std::vector<std::string>& list, bool truetype_only);

// The file of the font listed under `name`, or empty.
// Linux: the path byte for byte as the system has it, of a font ListFonts lists with
// `truetype_only`. Windows: the registry's file lower-cased, inside FontsFolder when it is a
// bare file name.
std::string FontFileOf(const std::string& name);

// Where a file dialog for font files opens. Linux: the user's fonts folder that fontconfig
// reads, `data_home` + "/fonts" (`data_home` is XDG_DATA_HOME, counted only when it is an
// absolute path; else `home` + "/.local/share"), when that folder exists, else
// "/usr/share/fonts". Windows: the system's Fonts folder; the folders given are not used.
std::string FontsFolder(const std::string& home, const std::string& data_home = "");

}  // namespace orv
