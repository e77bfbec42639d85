/*
 * Finds, sets and restores the open command of an extension by walking from the extension's key to
 * its ProgID and then to the shell keys below that. Associate moves the values it replaces to a
 * second value name in the same key, and Unassociate reads them from there, so both must build the
 * same key paths. The class at the end binds these functions to one registry and one program path.
 */
#include "settings/Shellunit.h"

#include <utility>

#include "util/PathRules.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {

// With ".mp4" naming "mp4file" and a default verb "play", the command comes from
// "mp4file\shell\play\command". `command` is assigned only once every step has succeeded, but
// `description` may already be set when a later step fails.
int GetCurrentHandler(Registry& registry, const std::string& ext, std::string& command,
                      std::string& description) {
  std::string prog_id;
  int status = RegReadKeyValue(registry, ext, "", prog_id);
  if (status != kRegistryOk) return status;
  // A type without a description still has its handler.
  std::string text;
  if (RegReadKeyValue(registry, prog_id, "", text) == kRegistryOk) description = text;
  std::string verb;
  status = RegReadKeyValue(registry, prog_id + "\\shell", "", verb);
  if (status != kRegistryOk) return status;
  std::string found;
  status = RegReadKeyValue(registry, prog_id + "\\shell\\" + verb + "\\command", "", found);
  if (status != kRegistryOk) return status;
  command = found;
  return kRegistryOk;
}

// Works down from the extension to the command and returns at the first required step that fails;
// writes made before it stay.
int Associate(Registry& registry, const std::string& ext, const std::string& command,
              const std::string& icon) {
  std::string prog_id;
  int status = RegReadKeyValue(registry, ext, "", prog_id);
  // Also the case when the extension's key exists but has no default value. An existing ProgID is
  // kept and edited in place, so other extensions that name it are affected as well.
  if (status == kRegistryNotFound) {
    // ".mp4" becomes "mp4file". The test for an empty extension keeps substr from throwing, as
    // position 1 would lie past its end.
    prog_id = ext.substr(ext.empty() ? 0 : 1) + "file";
    status = RegWriteKeyValue(registry, ext, "", prog_id);
  }
  if (status != kRegistryOk) return status;

  std::string description;
  status = RegReadKeyValue(registry, prog_id, "", description);
  // Only a missing description is filled in; an existing one stays.
  if (status == kRegistryNotFound) status = RegWriteKeyValue(registry, prog_id, "", "Media file");
  if (status != kRegistryOk) return status;

  // The icon is a nicety: its steps never fail the association.
  if (!icon.empty()) {
    const std::string icon_key = prog_id + "\\DefaultIcon";
    std::string old_icon;
    // When there is no icon to read, old_icon stays empty and that empty text is what gets saved.
    RegReadKeyValue(registry, icon_key, "", old_icon);
    RegWriteKeyValue(registry, icon_key, kSavedValueName, old_icon);
    RegWriteKeyValue(registry, icon_key, "", icon);
  }

  const std::string shell_key = prog_id + "\\shell";
  std::string verb = "open";
  status = RegReadKeyValue(registry, shell_key, "", verb);
  if (status == kRegistryOk) {
    // "Open" or "OPEN" already leads to the key written below, as keys ignore case, so only a
    // different verb is saved and replaced.
    if (AsciiLower(verb) != "open") {
      RegWriteKeyValue(registry, shell_key, kSavedValueName, verb);
      status = RegWriteKeyValue(registry, shell_key, "", "open");
    }
  } else if (status == kRegistryNotFound) {
    status = RegWriteKeyValue(registry, shell_key, "", "open");
  }
  if (status != kRegistryOk) return status;

  const std::string open_key = shell_key + "\\open";
  std::string open_name;
  status = RegReadKeyValue(registry, open_key, "", open_name);
  if (status == kRegistryNotFound) status = RegWriteKeyValue(registry, open_key, "", "");
  if (status != kRegistryOk) return status;

  const std::string command_key = open_key + "\\command";
  std::string old_command;
  status = RegReadKeyValue(registry, command_key, "", old_command);
  // The old command must be saved before it is overwritten, and a failed save ends with the old
  // command still in force. Not found means there is nothing to save, and the new command is
  // written all the same.
  if (status == kRegistryOk) {
    status = RegWriteKeyValue(registry, command_key, kSavedValueName, old_command);
  }
  if (status == kRegistryOk || status == kRegistryNotFound) {
    status = RegWriteKeyValue(registry, command_key, "", command);
  }
  return status;
}

// Restores icon, command and default verb in turn. The extension's key, its ProgID and the
// description stay as they are.
int Unassociate(Registry& registry, const std::string& ext) {
  std::string prog_id;
  int status = RegReadKeyValue(registry, ext, "", prog_id);
  if (status != kRegistryOk) return status;

  // The saved icon stays where it is; a failure here does not count.
  const std::string icon_key = prog_id + "\\DefaultIcon";
  std::string old_icon;
  if (RegReadKeyValue(registry, icon_key, kSavedValueName, old_icon) == kRegistryOk) {
    RegWriteKeyValue(registry, icon_key, "", old_icon);
  }

  const std::string command_key = prog_id + "\\shell\\open\\command";
  std::string old_command;
  status = RegReadKeyValue(registry, command_key, kSavedValueName, old_command);
  // Associate saves nothing when there was no command before, so a missing saved value stands for
  // an empty one.
  if (status == kRegistryNotFound) {
    old_command.clear();
    status = kRegistryOk;
  } else if (status == kRegistryOk) {
    RegDeleteKeyValue(registry, command_key, kSavedValueName);
  }
  if (status == kRegistryOk) status = RegWriteKeyValue(registry, command_key, "", old_command);
  if (status != kRegistryOk) return status;

  const std::string shell_key = prog_id + "\\shell";
  std::string verb;
  // A saved verb exists only where Associate replaced one other than "open"; without it the
  // default verb is left alone and this counts as success.
  status = RegReadKeyValue(registry, shell_key, kSavedValueName, verb);
  if (status == kRegistryOk) {
    status = RegWriteKeyValue(registry, shell_key, "", verb);
    RegDeleteKeyValue(registry, shell_key, kSavedValueName);
  } else if (status == kRegistryNotFound) {
    status = kRegistryOk;
  }
  return status;
}

// The registry is held by reference and must outlive this object.
RegistryFileAssociations::RegistryFileAssociations(Registry& registry, std::string program_path,
                                                   std::function<void()> notify)
    : registry_(registry), program_path_(std::move(program_path)), notify_(std::move(notify)) {}

// The type is read separately because the lookup below does not hand out the ProgID; it stays
// filled in even when no command is found.
int RegistryFileAssociations::GetCurrentHandler(const std::string& ext, FileHandler& handler) {
  handler = FileHandler{};
  // Extensions of one ProgID share its open command.
  if (RegReadKeyValue(registry_, ext, "", handler.type) != kRegistryOk) handler.type.clear();
  const int status = orv::GetCurrentHandler(registry_, ext, handler.command, handler.description);
  if (status != kRegistryOk) return status;
  const std::string program = CommandProgramPath(handler.command);
  handler.program = std::string(FileNamePart(program, PathStyle::kWindows));
  // Compares the whole path, not just the file name, so a copy of the program in another folder is
  // not ours.
  handler.ours = EqualsIgnoringCase(program, program_path_);
  return status;
}

int RegistryFileAssociations::Associate(const std::string& ext) {
  // One quoted path serves as the icon and as the start of the command. The shell puts the file's
  // path in place of %1, and the quotes around that keep a path with blanks one argument.
  const std::string icon = QuotePath(program_path_);
  return orv::Associate(registry_, ext, icon + " \"%1\"", icon);
}

int RegistryFileAssociations::Unassociate(const std::string& ext) {
  return orv::Unassociate(registry_, ext);
}

// Associate and Unassociate do not call this themselves, so a caller can change several extensions
// and notify once.
void RegistryFileAssociations::NotifyAssociationsChanged() {
  if (notify_) notify_();
}

}  // namespace orv
