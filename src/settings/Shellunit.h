// The association rules over a registry's classes root: an extension names a ProgID, whose
// shell verb "open" runs the command; what Associate replaces is kept beside it under the
// value name "orv.exe" so that Unassociate can put it back.
#pragma once

#include <functional>
#include <string>

#include "settings/FileAssociations.h"
#include "settings/Registry.h"

namespace orv {

// The value name under which Associate keeps the values it replaced.
inline constexpr char kSavedValueName[] = "orv.exe";

// 0 when `ext` has an open command (then `command` is set, and `description` when the type
// has one); kRegistryNotFound when a key or value on the way is missing; another status for
// any other registry failure.
int GetCurrentHandler(Registry& registry, const std::string& ext, std::string& command,
                      std::string& description);
// Makes `command` the extension's open command and `icon` (when not empty) its icon, keeping
// the replaced values; the status of the step that failed, or 0.
int Associate(Registry& registry, const std::string& ext, const std::string& command,
              const std::string& icon);
// Puts back what Associate kept; the status of the step that failed, or 0.
int Unassociate(Registry& registry, const std::string& ext);

// The file associations kept in a registry, for the program at `program_path` (its full
// path): it registers itself as QuotePath(path) + " \"%1\"" with QuotePath(path) as icon.
class RegistryFileAssociations : public FileAssociations {
 public:
  RegistryFileAssociations(Registry& registry, std::string program_path,
                           std::function<void()> notify = {});

  int GetCurrentHandler(const std::string& ext, FileHandler& handler) override;
  int Associate(const std::string& ext) override;
  int Unassociate(const std::string& ext) override;
  void NotifyAssociationsChanged() override;

 private:
  Registry& registry_;
  std::string program_path_;
  std::function<void()> notify_;
};

}  // namespace orv
