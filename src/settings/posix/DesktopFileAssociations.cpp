#include "settings/DesktopFileAssociations.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>

#include "core/IniFile.h"
#include "platform/RunAndCapture.h"
#include "settings/MediaTypes.h"
#include "settings/MimeAppsList.h"
#include "settings/posix/SharedFile.h"
#include "util/FileIo.h"
#include "util/Text.h"

namespace orv {
namespace {

constexpr char kSavedSection[] = "Previous";
constexpr char kCreatedSection[] = "Created";
constexpr char kDesktopEntryGroup[] = "Desktop Entry";

// A read error as a status: never 0 or kAssociationNotFound, which mean something else.
int ReadStatus(int error) {
  if (error == kNotRegularFile || error == 0 || error == kAssociationNotFound) return EINVAL;
  return error;
}

// A file that exists but is no key file: it is never written over.
constexpr int kMalformedFile = EBADMSG;

// The user's list from its bytes (nullopt: no file); nullopt for a file that is no key file.
std::optional<MimeAppsList> ParseUserList(const std::optional<std::string>& bytes) {
  return MimeAppsList::Parse(bytes ? *bytes : std::string_view());
}

// What an edit starts from besides the user's list: the extension's type and the program's
// record of the lines it replaced. A record that exists but cannot be read fails the edit,
// rather than reading as empty and losing the lines it keeps.
struct Edit {
  int status = 0;
  MimeTypeInfo type;
  IniFile saved;
};

Edit BeginEdit(const MimeTypeLookup& mime_types, const std::string& ext,
               const std::string& saved_path) {
  Edit edit;
  const std::optional<MimeTypeInfo> type = mime_types(ext);
  if (!type) {
    edit.status = kUnknownFileType;
    return edit;
  }
  edit.type = *type;
  const FileBytes saved_bytes = ReadFileBytes(saved_path);
  if (!saved_bytes.bytes && !saved_bytes.Missing()) {
    edit.status = ReadStatus(saved_bytes.error);
    return edit;
  }
  edit.saved = IniFile(saved_path);
  return edit;
}

bool IsOurs(const std::optional<std::string>& line) {
  if (!line) return false;
  const auto key_value = SplitKeyLine(*line);
  if (!key_value) return false;
  const std::vector<std::string> ids = SplitIdList(key_value->second);
  return !ids.empty() && ids.front() == kOrvaneDesktopId;
}

// IniFile has no removal of one key: the section is written again without it.
void EraseKey(IniFile& ini, std::string_view section, std::string_view key) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (const std::string& name : ini.ReadSection(section)) {
    if (EqualsIgnoringCase(name, key)) continue;
    kept.emplace_back(name, ini.ReadString(section, name, ""));
  }
  ini.EraseSection(section);
  for (const auto& [name, value] : kept) ini.WriteString(section, name, value);
}

std::vector<std::string> SplitColons(const std::string& text, bool absolute_only) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t colon = std::min(text.find(':', start), text.size());
    std::string part = text.substr(start, colon - start);
    if (!part.empty() && (!absolute_only || part.front() == '/')) parts.push_back(part);
    start = colon + 1;
  }
  return parts;
}

// The desktop entry rules let an id "a-b.desktop" stand for "a/b.desktop" below a folder.
std::optional<std::string> FindIdBelow(const std::string& folder, const std::string& id) {
  if (FileExists(folder + id)) return folder + id;
  for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
    const std::string sub = folder + id.substr(0, dash) + "/";
    if (!PathExists(sub)) continue;
    if (auto found = FindIdBelow(sub, id.substr(dash + 1))) return found;
  }
  return std::nullopt;
}

}  // namespace

DesktopEnvironment SystemDesktopEnvironment(const std::string& program_path,
                                            const EnvironmentLookup& env) {
  const auto variable = [&env](const char* name) -> std::optional<std::string> {
    std::optional<std::string> value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  DesktopEnvironment environment;
  const std::string home = variable("HOME").value_or("");
  const auto absolute = [](const std::optional<std::string>& value) {
    return value && value->front() == '/' ? value : std::nullopt;
  };
  environment.config_home = absolute(variable("XDG_CONFIG_HOME")).value_or(home + "/.config");
  environment.data_home = absolute(variable("XDG_DATA_HOME")).value_or(home + "/.local/share");
  environment.config_dirs =
      SplitColons(variable("XDG_CONFIG_DIRS").value_or("/etc/xdg"), /*absolute_only=*/true);
  environment.data_dirs = SplitColons(
      variable("XDG_DATA_DIRS").value_or("/usr/local/share/:/usr/share/"), /*absolute_only=*/true);
  environment.desktops = SplitColons(variable("XDG_CURRENT_DESKTOP").value_or(""), false);
  environment.program_path = program_path;
  environment.search_path = SplitColons(variable("PATH").value_or(""), false);
  return environment;
}

DesktopFileAssociations::DesktopFileAssociations(DesktopEnvironment environment,
                                                 MimeTypeLookup mime_types)
    : environment_(std::move(environment)), mime_types_(std::move(mime_types)) {}

std::string DesktopFileAssociations::UserListPath() const {
  return environment_.config_home + "/mimeapps.list";
}

std::string DesktopFileAssociations::SavedLinesPath() const {
  return environment_.config_home + "/orvane/associations.ini";
}

std::string DesktopFileAssociations::OwnDesktopEntryPath() const {
  return environment_.data_home + "/applications/" + kOrvaneDesktopId;
}

std::vector<DesktopFileAssociations::ListFile> DesktopFileAssociations::ListFiles() const {
  std::vector<ListFile> files;
  const auto add_folder = [&](const std::string& folder) {
    for (const std::string& desktop : environment_.desktops) {
      files.push_back({folder + "/" + AsciiLower(desktop) + "-mimeapps.list", true});
    }
    files.push_back({folder + "/mimeapps.list", false});
  };
  add_folder(environment_.config_home);
  for (const std::string& folder : environment_.config_dirs) add_folder(folder);
  std::vector<std::string> data_folders = {environment_.data_home};
  data_folders.insert(data_folders.end(), environment_.data_dirs.begin(),
                      environment_.data_dirs.end());
  for (const std::string& folder : data_folders) {
    add_folder(folder + "/applications");
    // The older name of the defaults, read after the folder's mimeapps.list.
    files.push_back({folder + "/applications/defaults.list", true});
  }
  return files;
}

std::optional<std::string> DesktopFileAssociations::FindDesktopEntry(const std::string& id) const {
  std::vector<std::string> folders = {environment_.data_home};
  folders.insert(folders.end(), environment_.data_dirs.begin(), environment_.data_dirs.end());
  for (const std::string& folder : folders) {
    const std::optional<std::string> path = FindIdBelow(folder + "/applications/", id);
    if (!path) continue;
    // The first entry of an id hides those of less important folders, also when it says
    // the application is deleted.
    const std::optional<std::string> bytes = ReadWholeFile(*path);
    if (!bytes) return std::nullopt;
    const std::optional<MimeAppsList> entry = MimeAppsList::Parse(*bytes);
    if (!entry) return std::nullopt;
    const std::optional<std::string> hidden = entry->Line(kDesktopEntryGroup, "Hidden");
    if (hidden && SplitKeyLine(*hidden)->second == "true") return std::nullopt;
    return path;
  }
  return std::nullopt;
}

int DesktopFileAssociations::GetCurrentHandler(const std::string& ext, FileHandler& handler) {
  handler = FileHandler{};
  const std::optional<MimeTypeInfo> type = mime_types_(ext);
  if (!type) return kAssociationNotFound;
  handler.description = type->comment;
  handler.type = type->name;
  std::vector<std::string> removed;
  for (const ListFile& file : ListFiles()) {
    const FileBytes bytes = ReadFileBytes(file.path);
    if (!bytes.bytes) {
      if (bytes.Missing()) continue;
      return ReadStatus(bytes.error);
    }
    // The desktop passes over a file that is no key file; so does this lookup.
    const std::optional<MimeAppsList> list = MimeAppsList::Parse(*bytes.bytes);
    if (!list) continue;
    if (!file.desktop_specific) {
      for (std::string& id : list->Entries(kRemovedAssociations, type->name)) {
        removed.push_back(std::move(id));
      }
    }
    for (const std::string& id : list->Entries(kDefaultApplications, type->name)) {
      if (std::find(removed.begin(), removed.end(), id) != removed.end()) continue;
      const std::optional<std::string> path = FindDesktopEntry(id);
      if (!path) continue;
      const std::optional<MimeAppsList> entry =
          MimeAppsList::Parse(ReadWholeFile(*path).value_or(""));
      if (!entry) continue;
      const auto value = [&entry](const char* key) {
        const std::optional<std::string> line = entry->Line(kDesktopEntryGroup, key);
        return line ? std::string(SplitKeyLine(*line)->second) : std::string();
      };
      handler.program = UnescapeKeyFileString(value("Name"));
      handler.command = value("Exec");
      handler.ours = id == kOrvaneDesktopId;
      return 0;
    }
  }
  return kAssociationNotFound;
}

int DesktopFileAssociations::EnsureDesktopEntry(const std::string& mime_type) {
  std::vector<std::string> folders = {environment_.data_home};
  folders.insert(folders.end(), environment_.data_dirs.begin(), environment_.data_dirs.end());
  for (const std::string& folder : folders) {
    if (FindIdBelow(folder + "/applications/", kOrvaneDesktopId)) return 0;
  }
  std::vector<std::string> types(std::begin(kMediaTypes), std::end(kMediaTypes));
  if (std::find(types.begin(), types.end(), mime_type) == types.end()) types.push_back(mime_type);
  return WriteFileAtomically(OwnDesktopEntryPath(),
                             OrvaneDesktopEntry(environment_.program_path, types));
}

int DesktopFileAssociations::Associate(const std::string& ext) {
  Edit edit = BeginEdit(mime_types_, ext, SavedLinesPath());
  if (edit.status != 0) return edit.status;
  const std::string& type = edit.type.name;
  return EditSharedFile(UserListPath(), [&](const std::optional<std::string>& bytes,
                                            std::optional<std::string>& result) {
    std::optional<MimeAppsList> list = ParseUserList(bytes);
    if (!list) return kMalformedFile;
    result = bytes;
    if (const int status = EnsureDesktopEntry(type); status != 0) return status;
    const std::optional<std::string> current = list->Line(kDefaultApplications, type);
    // Keeping our own line as "the previous one" would make Unassociate a no-op.
    if (IsOurs(current)) return 0;
    // Made afresh from the record as read, as the edit may run again on newer bytes.
    IniFile saved = edit.saved;
    if (!saved.WriteString(kSavedSection, type, current.value_or(""))) return kMalformedFile;
    if (list->SetLine(kDefaultApplications, type, type + "=" + kOrvaneDesktopId + ";")) {
      saved.WriteString(kCreatedSection, "Group", "1");
    }
    if (!bytes) saved.WriteString(kCreatedSection, "File", "1");
    // The record first: a crash in between leaves a line to restore rather than a lost one.
    if (const int status = saved.UpdateFile(); status != 0) return status;
    result = list->Text();
    return 0;
  });
}

int DesktopFileAssociations::Unassociate(const std::string& ext) {
  Edit edit = BeginEdit(mime_types_, ext, SavedLinesPath());
  if (edit.status != 0) return edit.status;
  const std::string& type = edit.type.name;
  const std::optional<std::string> previous = edit.saved.Value(kSavedSection, type);
  IniFile saved;
  bool saved_changed = false;
  const int status = EditSharedFile(UserListPath(), [&](const std::optional<std::string>& bytes,
                                                        std::optional<std::string>& result) {
    std::optional<MimeAppsList> list = ParseUserList(bytes);
    if (!list) return kMalformedFile;
    saved = edit.saved;
    saved_changed = false;
    result = bytes;
    // A default the user chose since Associate is theirs: only our own line is taken back.
    if (!IsOurs(list->Line(kDefaultApplications, type))) return 0;
    if (previous && !previous->empty()) {
      list->SetLine(kDefaultApplications, type, *previous);
    } else {
      list->RemoveLine(kDefaultApplications, type);
      if (saved.ReadBool(kCreatedSection, "Group", false) &&
          list->GroupIsEmpty(kDefaultApplications)) {
        list->RemoveEmptyGroup(kDefaultApplications);
        EraseKey(saved, kCreatedSection, "Group");
        saved_changed = true;
      }
    }
    if (list->Empty() && saved.ReadBool(kCreatedSection, "File", false)) {
      result.reset();
      EraseKey(saved, kCreatedSection, "File");
      saved_changed = true;
    } else {
      result = list->Text();
    }
    return 0;
  });
  if (status != 0) return status;
  if (previous) {
    EraseKey(saved, kSavedSection, type);
    saved_changed = true;
  }
  return saved_changed ? saved.UpdateFile() : 0;
}

void DesktopFileAssociations::NotifyAssociationsChanged() {
  const std::string folder = environment_.data_home + "/applications";
  if (!PathExists(folder)) return;
  std::string program;
  for (const std::string& dir : environment_.search_path) {
    const std::string candidate = dir + "/update-desktop-database";
    if (FileExists(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
      program = candidate;
      break;
    }
  }
  if (program.empty()) return;
  // Its output is not wanted; one that overruns its time is ended with its process group.
  RunAndCapture({program, {folder}, {}}, std::chrono::milliseconds(environment_.notify_timeout_ms));
}

}  // namespace orv
