/*
 * Loads the options and history lists from an INI store and saves them back, choosing between the
 * program folder and the per-user folder. LoadOptions fills the record from the store;
 * StoreOptions puts the options back into it in memory, and has to run before SaveSettings writes
 * the store to disk. The history lists take another path: StoreOptions leaves them out, and
 * WriteHistories edits them into a ProfileFile, over the store's text within SaveSettings or over
 * the file on disk within SaveHistories.
 */
#include "core/SettingsFile.h"

#include <algorithm>

#include "core/ProfileFile.h"
#include "util/FileIo.h"
#include "util/Text.h"

namespace orv {
namespace {

constexpr History kHistoryLoadOrder[] = {History::kFiles, History::kSubtitles, History::kParameters,
                                         History::kDVDFolders};
// Saving appends missing sections in this order.
constexpr History kHistorySaveOrder[] = {History::kParameters, History::kFiles, History::kSubtitles,
                                         History::kDVDFolders};
// An OptionSpec number, not an index: the lists are loaded right after the option that bears it.
constexpr int kLastOptionBeforeHistories = 10;

std::string ItemKey(size_t index) { return "Item" + std::to_string(index + 1); }

}  // namespace

std::string UserProfileFolder(const EnvironmentLookup& env, PathStyle style) {
  std::string folder = env("USERPROFILE").value_or("");
  if (folder.empty()) folder = env("HOMEDRIVE").value_or("") + env("HOMEPATH").value_or("");
  if (folder.empty() && style == PathStyle::kPosix) {
    // A relative XDG_CONFIG_HOME is passed over and HOME is tried, as a relative folder would
    // change with the working folder.
    if (const auto config = env("XDG_CONFIG_HOME"); config && config->starts_with('/')) {
      folder = IncludeTrailingDelimiter(*config, style) + "orvane";
    } else if (const auto home = env("HOME")) {
      folder = IncludeTrailingDelimiter(*home, style) + ".config/orvane";
    }
  }
  return IncludeTrailingDelimiter(folder, style);
}

std::string DataFilePath(const DataFolders& folders, std::string_view file_name, bool per_user) {
  const std::string& folder = per_user && !folders.user_profile_folder.empty()
                                  ? folders.user_profile_folder
                                  : folders.program_folder;
  return folder + std::string(file_name);
}

bool IsInUserProfileFolder(const DataFolders& folders, std::string_view path, PathStyle style) {
  return EqualsIgnoringCase(FolderPart(path, style), folders.user_profile_folder);
}

void RemoveStaleSaves(const DataFolders& folders, std::string_view file_name) {
  RemoveStaleTemporaries(DataFilePath(folders, file_name, false));
  if (!folders.user_profile_folder.empty()) {
    RemoveStaleTemporaries(DataFilePath(folders, file_name, true));
  }
}

IniFile OpenDataFile(const DataFolders& folders, std::string_view file_name, std::string* error) {
  RemoveStaleSaves(folders, file_name);
  std::string per_user = DataFilePath(folders, file_name, true);
  std::string ignored;
  if (error == nullptr) error = &ignored;
  // Existence alone decides: a per-user file that cannot be read yields an error, not the program
  // folder's copy.
  if (FileExists(per_user)) return IniFile::OpenDataFile(std::move(per_user), error);
  return IniFile::OpenDataFile(DataFilePath(folders, file_name, false), error);
}

bool SaveDataFile(const IniFile& file, const DataFolders& folders, std::string_view file_name) {
  if (file.UpdateFile() == 0) return true;
  if (IsInUserProfileFolder(folders, file.FileName())) return false;
  std::string unreadable;  // an unreadable per-user copy is not written over: the save fails
  IniFile relocated = IniFile::OpenDataFile(DataFilePath(folders, file_name, true), &unreadable);
  relocated.SetText(file.Text());
  return relocated.UpdateFile() == 0;
}

IniFile OpenSettings(const DataFolders& folders, std::string* error) {
  return OpenDataFile(folders, kSettingsFileName, error);
}

std::vector<std::string> LoadHistory(const IniFile& settings, History history) {
  std::vector<std::string> list;
  // Nothing caps the count here: a list with Item1 to Item12 loads twelve entries, and the limit
  // of ten applies on saving. With Item2 empty, only Item1 loads, whatever Item3 holds.
  for (size_t i = 0;; ++i) {
    std::optional<std::string> item = settings.Value(HistorySection(history), ItemKey(i));
    if (!item || item->empty()) return list;
    list.push_back(std::move(*item));
  }
}

void LoadOptions(const IniFile& settings, Options& options, bool opacity_supported) {
  for (const OptionSpec& option : OptionTable()) {
    LoadOption(option, settings.Value(option.section, option.key), options, opacity_supported);
    if (option.number == kLastOptionBeforeHistories) {
      for (const History history : kHistoryLoadOrder) {
        options.HistoryList(history) = LoadHistory(settings, history);
      }
    }
  }
}

void StoreOptions(const Options& options, IniFile& settings) {
  std::vector<const OptionSpec*> order;
  for (const OptionSpec& option : OptionTable()) order.push_back(&option);
  // Sorting pointers leaves the table itself in load order. std::sort promises no order among
  // equals, so store positions must be distinct for the written order to be fixed.
  std::sort(order.begin(), order.end(), [](const OptionSpec* a, const OptionSpec* b) {
    return a->store_position < b->store_position;
  });
  for (const OptionSpec* option : order) {
    settings.WriteString(option->section, option->key, StoredOption(*option, options));
  }
}

namespace {

// The four lists as Item1..Item10, each key written in place.
void WriteHistories(const Options& options, ProfileFile& file) {
  for (const History history : kHistorySaveOrder) {
    const std::vector<std::string> kept = HistoryToSave(options.HistoryList(history));
    // All ten keys are written even for a shorter list: with three entries, Item4 to Item10 become
    // empty, and LoadHistory stops at Item4. Without that, old entries would come back.
    for (size_t i = 0; i < kHistoryMaxSaved; ++i) {
      file.WriteString(HistorySection(history), ItemKey(i), i < kept.size() ? kept[i] : "");
    }
    // A hand-edited list may go on past Item10; those entries are now among the ten kept,
    // and reading them again would repeat them.
    for (size_t i = kHistoryMaxSaved; file.DeleteKey(HistorySection(history), ItemKey(i)); ++i) {
    }
  }
}

// The store's saved form with the history lists written into it as SaveHistories would
// write them into the file on disk, in one write.
int UpdateWithHistories(const IniFile& settings, const Options* histories) {
  // A store that refuses writes goes through UpdateFile so that its refusal holds;
  // WriteFileAtomically below would replace the unreadable file.
  if (histories == nullptr || settings.WriteRefused()) return settings.UpdateFile();
  ProfileFile file(settings.FileName(), settings.Text());
  WriteHistories(*histories, file);
  return WriteFileAtomically(settings.FileName(), file.Text());
}

}  // namespace

SettingsSaveResult SaveSettings(IniFile settings, const DataFolders& folders,
                                const Options* histories) {
  SettingsSaveResult result{settings.FileName(), {}};
  if (UpdateWithHistories(settings, histories) == 0) {
    result.histories_saved = histories != nullptr;
    return result;
  }
  // No second place is left to try. histories_saved stays false and, unless the store refuses
  // writes, history_path keeps naming this file, so SaveHistories can still write the lists to it.
  if (IsInUserProfileFolder(folders, settings.FileName())) {
    // The unreadable file was reported at start-up; its histories stay as they are too.
    if (settings.WriteRefused()) result.history_path.clear();
    return result;
  }
  const std::string per_user = DataFilePath(folders, kSettingsFileName, true);
  std::string unreadable;  // reported as the failed save below
  IniFile relocated = IniFile::OpenDataFile(per_user, &unreadable);
  relocated.SetText(settings.Text());
  if (UpdateWithHistories(relocated, histories) != 0) {
    result.error = "Cannot create file " + per_user + ".";
  } else {
    result.histories_saved = histories != nullptr;
  }
  // The lists move with the settings, even when this save failed.
  result.history_path = per_user;
  return result;
}

std::vector<std::string> HistoryToSave(const std::vector<std::string>& list) {
  std::vector<std::string> kept;
  for (const std::string& entry : list) {
    if (!HasLineBreak(entry)) kept.push_back(entry);
  }
  // Counted after the unwritable entries are gone: twelve entries, one with a line break, leave
  // eleven, so only the oldest of these is dropped. The comparison keeps the unsigned subtraction
  // from wrapping for short lists.
  const size_t dropped = kept.size() > kHistoryMaxSaved ? kept.size() - kHistoryMaxSaved : 0;
  kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(dropped));
  return kept;
}

std::string SaveHistories(const std::string& path, const Options& options) {
  // SaveSettings clears history_path for an unreadable per-user file, and that empty path ends
  // here.
  if (path.empty()) return {};
  ProfileFile file(path);
  WriteHistories(options, file);
  if (file.Save() != 0) return "Unable to write to " + path + ".";
  return {};
}

}  // namespace orv
