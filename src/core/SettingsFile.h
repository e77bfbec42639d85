// Where orv.ini and the other data files live, and how the options and the history lists
// are loaded from and saved to it.
//
// The settings are read once at start-up and written once at an orderly exit. A fresh
// installation keeps them in the program folder; when that cannot be written they move to
// the per-user folder, and from then on the per-user file wins.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/Options.h"
#include "util/PathRules.h"
#include "util/System.h"

namespace orv {

inline constexpr std::string_view kSettingsFileName = "orv.ini";

// The process environment by default (EnvironmentVariable); unset and empty variables both
// give nullopt.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// USERPROFILE; else HOMEDRIVE followed by HOMEPATH; else (POSIX) $XDG_CONFIG_HOME/orvane,
// else $HOME/.config/orvane. With a trailing delimiter; empty when nothing is set.
std::string UserProfileFolder(const EnvironmentLookup& env = EnvironmentVariable,
                              PathStyle style = kNativePathStyle);

struct DataFolders {
  std::string program_folder;       // the executable's folder, trailing delimiter
  std::string user_profile_folder;  // UserProfileFolder()
};

// The per-user path when `per_user` and a per-user folder exists, else the program folder's.
std::string DataFilePath(const DataFolders& folders, std::string_view file_name, bool per_user);
// True when the folder part of `path` is the per-user folder, ignoring ASCII case.
bool IsInUserProfileFolder(const DataFolders& folders, std::string_view path,
                           PathStyle style = kNativePathStyle);

// Clears away, in both folders, the temporaries that saves of the data file `file_name`
// killed before their rename left behind. Each data file's opener calls it at start-up.
void RemoveStaleSaves(const DataFolders& folders, std::string_view file_name);

// The data file `file_name` of the per-user folder when it exists there, else the program
// folder's, loaded (or empty). A file that exists but cannot be read gives `error` its
// message; the exit then leaves it alone. Stale temporaries of the file's saves go first.
IniFile OpenDataFile(const DataFolders& folders, std::string_view file_name,
                     std::string* error = nullptr);
// Saves a data file opened with OpenDataFile where it was read; when it cannot be written
// there and that is not the per-user folder, the same content goes to the per-user copy of
// `file_name`. Whether it was saved.
bool SaveDataFile(const IniFile& file, const DataFolders& folders, std::string_view file_name);
// OpenDataFile of orv.ini.
IniFile OpenSettings(const DataFolders& folders, std::string* error = nullptr);

// Loads every option, and the history lists, into the record.
void LoadOptions(const IniFile& settings, Options& options, bool opacity_supported = true);
// Loads one history list: Item1, Item2, ... up to the first missing or empty key.
std::vector<std::string> LoadHistory(const IniFile& settings, History history);

// Writes every option into the store, in the order of a newly created file.
void StoreOptions(const Options& options, IniFile& settings);

struct SettingsSaveResult {
  std::string history_path;      // the file the history lists belong to now; empty: none
  std::string error;             // empty, or the message to report
  bool histories_saved = false;  // the file was written with the history lists in it
};

// Saves the store; when its file cannot be written outside the per-user folder, the same
// content goes to the per-user orv.ini. Only a failure there is reported. An unreadable
// settings file is never written over; when it is the per-user one, nothing is saved (and its
// history lists are not written into it either). With `histories`, the file is written once
// with the history lists in it, key by key as SaveHistories writes them, so that an exit
// killed at any moment leaves either the old or the new file; once that succeeds,
// SaveHistories has nothing left to do.
SettingsSaveResult SaveSettings(IniFile settings, const DataFolders& folders,
                                const Options* histories = nullptr);

// The entries a history list keeps when saved: the last ten of those that can be written.
// An entry holding a line break (a file name may) cannot, and is left out; the others keep
// their order.
std::vector<std::string> HistoryToSave(const std::vector<std::string>& list);

// Writes the four lists into the file at `path` as Item1..Item10, in place; an empty path
// writes nothing. Returns the message to report, or empty.
std::string SaveHistories(const std::string& path, const Options& options);

}  // namespace orv
