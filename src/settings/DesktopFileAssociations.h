// The file associations of a freedesktop desktop: an extension's MIME type from the shared
// MIME database, the type's default application from the mimeapps.list files, and the
// program's own desktop entry "orvane.desktop".
//
// Associate makes orvane.desktop the type's default in the user's own mimeapps.list and keeps
// the line it replaced in a file of the program's own, so that Unassociate can put it back.
// Extensions of one MIME type (.mpg, .mpeg) share one default and therefore change together.
// Other programs edit the same list at any time: an edit that finds the list changed since it
// was read is made again on the newer list, so neither side's change is lost.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingsFile.h"
#include "settings/FileAssociations.h"

namespace orv {

inline constexpr char kOrvaneDesktopId[] = "orvane.desktop";

struct MimeTypeInfo {
  std::string name;     // "video/x-msvideo"
  std::string comment;  // the type's description, in the user's language where there is one
};

// The MIME type of files with an extension (".avi"); nullopt when the database knows none.
using MimeTypeLookup = std::function<std::optional<MimeTypeInfo>(const std::string& ext)>;

// Everything the backend reads and writes, so that it can be pointed at other folders.
struct DesktopEnvironment {
  std::string config_home;               // XDG_CONFIG_HOME
  std::vector<std::string> config_dirs;  // XDG_CONFIG_DIRS, most important first
  std::string data_home;                 // XDG_DATA_HOME
  std::vector<std::string> data_dirs;    // XDG_DATA_DIRS, most important first
  std::vector<std::string> desktops;     // XDG_CURRENT_DESKTOP's names, as given
  std::string program_path;              // the running program's full path
  std::vector<std::string> search_path;  // PATH, for update-desktop-database
  int notify_timeout_ms = 5000;          // how long update-desktop-database may take
};

// The folders by the XDG base directory rules from the environment `env` (this process's by
// default): unset, empty or relative values fall back to the defaults.
DesktopEnvironment SystemDesktopEnvironment(const std::string& program_path,
                                            const EnvironmentLookup& env = EnvironmentVariable);

class DesktopFileAssociations : public FileAssociations {
 public:
  DesktopFileAssociations(DesktopEnvironment environment, MimeTypeLookup mime_types);

  int GetCurrentHandler(const std::string& ext, FileHandler& handler) override;
  int Associate(const std::string& ext) override;
  int Unassociate(const std::string& ext) override;
  void NotifyAssociationsChanged() override;

  // The user's mimeapps.list, which Associate and Unassociate edit.
  std::string UserListPath() const;
  // The program's own record of the lines Associate replaced.
  std::string SavedLinesPath() const;
  // Where Associate writes orvane.desktop when no data folder holds one.
  std::string OwnDesktopEntryPath() const;

 private:
  struct ListFile {
    std::string path;
    bool desktop_specific;  // may give defaults only
  };
  // Every mimeapps.list (and defaults.list) in the order of precedence.
  std::vector<ListFile> ListFiles() const;
  // The desktop entry file of an id, when one is installed.
  std::optional<std::string> FindDesktopEntry(const std::string& id) const;
  // Writes orvane.desktop unless a data folder has one; 0 or the errno value.
  int EnsureDesktopEntry(const std::string& mime_type);

  DesktopEnvironment environment_;
  MimeTypeLookup mime_types_;
};

// The shared MIME database as Qt reads it.
MimeTypeLookup QtMimeTypeLookup();

}  // namespace orv
