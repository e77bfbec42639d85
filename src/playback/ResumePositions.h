// Where recently played files were left, kept across runs so that the next start of one
// picks up there (PlaybackResume.h says when).
//
// The positions live in resume.ini beside orv.ini (the per-user copy when there is one, else
// the program folder's; a program folder that cannot be written sends the save to the
// per-user folder), newest first, one line each: the second it was left at, a space, and
// its name.
//
//   [Positions]
//   1=5025.3 /home/me/Films/Night%09Train.mkv
//   2=61 C:\Films\Casablanca.avi
//
// A name may hold any byte, and the file's lines cannot carry every one of them, so the name
// is written with percent escapes ("%09" for a tab) for the bytes the format or a text
// editor would take for something else: control bytes, "%", "=", "[", "]", ";" and bytes
// that are not part of well-formed UTF-8. Everything else, backslashes and spaces included,
// stands as it is, so the file reads as a list of names.
//
// Each change reads the file again and writes it whole (IniFile's atomic save), so that two
// running copies of the program lose no more than one position to each other; a line that
// is damaged, or was cut by another program's edit, loses only its own entry.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/SettingsFile.h"

namespace orv {

inline constexpr std::string_view kResumeFileName = "resume.ini";
inline constexpr std::string_view kResumeSection = "Positions";
// The most recent files kept; the oldest drops out.
inline constexpr size_t kResumeMaxKept = 200;
// A position beyond this is taken for damage (it is more than a year).
inline constexpr double kResumeMaxSeconds = 366.0 * 24 * 3600;

struct KeptPosition {
  std::string media;  // as it was started
  double seconds = 0;
  bool operator==(const KeptPosition&) const = default;
};

// The name as the file holds it, and back; nullopt for a text that no name gives (a "%"
// without two hexadecimal digits, or nothing at all).
std::string EncodeResumeName(std::string_view name);
std::optional<std::string> DecodeResumeName(std::string_view text);

// The store's entries, newest first: lines that do not read as a position and a name are
// left out, a name kept twice keeps its newer entry, and no more than kResumeMaxKept come.
std::vector<KeptPosition> ReadKeptPositions(const IniFile& file);
// Replaces the store's content with `positions` (the first kResumeMaxKept of them).
void WriteKeptPositions(const std::vector<KeptPosition>& positions, IniFile& file);

// The position kept for `media`; nullopt when none is, also when the store is missing,
// unreadable or damaged.
std::optional<double> RecallPosition(const DataFolders& folders, const std::string& media);
// Keeps `seconds` for `media` as the newest entry, in place of what was kept for it. Whether
// the store was saved.
bool KeepPosition(const DataFolders& folders, const std::string& media, double seconds);
// Forgets what was kept for `media`; a store that holds nothing for it is not written.
// Whether the store holds nothing for it now.
bool ForgetPosition(const DataFolders& folders, const std::string& media);

}  // namespace orv
