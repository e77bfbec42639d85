/*
 * Openers are tried in turn until one succeeds, which returns an empty text; a failed file lookup
 * returns its own error before any is tried.
 */
#include "app/KeyFileEditing.h"

#include <QProcess>
#include <QStringList>

#include "localization/Langunit.h"
#include "util/Utils.h"
#include "util/ui/Bytes.h"

namespace orv {

std::string OpenKeyFileForEditing(
    const std::string& program_folder, const std::string& home,
    const std::function<bool(const std::string& path)>& open_with_desktop,
    const EditorEnvironment& editors, const std::string& system_file) {
  const KeyFile file = KeyBindingFile(program_folder, home, system_file);
  if (!file.error.empty()) return file.error;
  if (open_with_desktop && open_with_desktop(file.path)) return {};
  for (const std::vector<std::string>& command : EditorCommands(file.path, editors)) {
    QStringList arguments;
    // Element 0 is the program, so a command of three elements passes two arguments; each command
    // must be non-empty for front().
    for (size_t i = 1; i < command.size(); ++i) arguments << FromBytes(command[i]);
    // True means only that the process started; its exit is not awaited.
    if (QProcess::startDetached(FromBytes(command.front()), arguments)) return {};
  }
  std::string message =
      LangText("Errors", "111",
               "Nem tudom megnyitni a(z) %s fájlt: nincs program, amely szerkeszteni tudná.");
  // Filled in after translation, so each language can place the path where its sentence needs it.
  ReplaceAll(message, "%s", file.path);
  return message;
}

}  // namespace orv
