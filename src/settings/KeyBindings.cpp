/*
 * Settles which key-binding file is edited and builds the command lines that can open it.
 * KeyBindingFile tries the program's own file, then the user's, and creates the latter only when
 * nothing is there. EditorCommands resolves each candidate program through FindProgram, so a
 * command is listed only when its editor passed the executable test of the given environment.
 */
#include "settings/KeyBindings.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "localization/Langunit.h"
#include "settings/EqualizerPresets.h"
#include "util/FileIo.h"
#include "util/PathRules.h"
#include "util/Utils.h"

namespace orv {
namespace {

#ifdef _WIN32
constexpr std::string_view kProgramKeyFile = "mplayer\\input.conf";
constexpr std::string_view kUserKeyFile = "\\.mplayer\\input.conf";
#else
constexpr std::string_view kProgramKeyFile = "mplayer/input.conf";
constexpr std::string_view kUserKeyFile = "/.mplayer/input.conf";
#endif
constexpr std::string_view kTerminal = "x-terminal-emulator";

// Graphical editors that open a file given as their one argument, most common desktops first.
constexpr std::array<std::string_view, 10> kGraphicalEditors = {
    "gnome-text-editor", "gedit", "kate",   "kwrite", "mousepad", "xed", "pluma",
    "featherpad",        "geany", "leafpad"};

// The empty path marks the failure; the message alone is filled.
KeyFile CreateError(const std::string& path, int error) {
  return {{}, CannotCreateFileText(path, error)};
}

bool IsRegularFile(const std::string& path) { return KindOf(path) == FileKind::kRegular; }

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    const size_t begin = text.find_first_not_of(" \t", i);
    if (begin == std::string_view::npos) break;
    // The last word has no blank after it, so npos is cut down to the text's length. Quotes have
    // no meaning here: "vim -c 'set nu'" gives four words.
    const size_t end = std::min(text.find_first_of(" \t", begin), text.size());
    words.emplace_back(text.substr(begin, end - begin));
    i = end;
  }
  return words;
}

// The program's full path: a name with a folder as it is, a bare name from PATH. Relative
// PATH entries are skipped, so that the current folder never supplies a program.
std::string FindProgram(const std::string& name, const EditorEnvironment& env) {
  if (name.empty()) return {};
  // A name with a slash is never searched on PATH; when it is not executable the result is empty.
  if (name.find('/') != std::string::npos) return env.is_executable(name) ? name : std::string();
  std::string_view rest = env.path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // An empty entry, as in "/bin::/usr/bin", conventionally means the current folder and is
    // passed over too.
    if (folder.empty() || folder.front() != '/') continue;
    std::string candidate(folder);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (env.is_executable(candidate)) return candidate;
  }
  return {};
}

}  // namespace

KeyFile KeyBindingFile(const std::string& program_folder, const std::string& home,
                       const std::string& system_file) {
  std::string program_file =
      IncludeTrailingDelimiter(program_folder) + std::string(kProgramKeyFile);
  if (!program_folder.empty() && IsRegularFile(program_file)) return {program_file, {}};

  // Without a home the file would land in the root folder.
  if (home.empty()) return CreateError(std::string(kUserKeyFile.substr(1)), kErrorNotFound);
  // Trailing delimiters go because kUserKeyFile brings its own: "/home/ann/" gives
  // "/home/ann/.mplayer/input.conf". A home of "/" shrinks to nothing and gives
  // "/.mplayer/input.conf".
  std::string user_file = home;
  while (!user_file.empty() && user_file.back() == PathDelimiter()) user_file.pop_back();
  user_file += kUserKeyFile;
  int error = 0;
  // Only a missing file leads on to the write below. A folder, a special file or a path that
  // cannot be examined is reported and left alone.
  switch (KindOf(user_file, &error)) {
    case FileKind::kRegular:
      return {user_file, {}};
    case FileKind::kFolder:
      return CreateError(user_file, kErrorIsFolder);
    case FileKind::kOther:
      return CreateError(user_file, kNotRegularFile);
    case FileKind::kUnknown:
      return CreateError(user_file, error);
    case FileKind::kMissing:
      break;
  }

  const FileBytes system = ReadFileBytes(system_file);
  // A system file that exists but cannot be read is reported: an empty copy would hide the
  // player's own bindings from the user for good.
  if (!system.bytes && !system.Missing()) return CreateError(user_file, system.error);
  // With no system file there are no bytes, and the user's file starts out empty.
  error = WriteFileAtomically(user_file, system.bytes.value_or(""));
  if (error != 0) return CreateError(user_file, error);
  return {user_file, {}};
}

EditorEnvironment EditorEnvironment::Current() {
  // An unset variable counts as an empty one. The list below leaves out is_executable, which keeps
  // its default.
  const auto get = [](const char* name) { return EnvironmentVariable(name).value_or(""); };
  return {get("VISUAL"), get("EDITOR"), get("PATH")};
}

std::vector<std::vector<std::string>> EditorCommands(const std::string& file,
                                                     const EditorEnvironment& env) {
  // A name that begins with "-" would be read as an option.
  const std::string argument = !file.empty() && file.front() == '-' ? "./" + file : file;
  std::vector<std::vector<std::string>> commands;
  const auto add = [&commands](std::vector<std::string> command) {
    // VISUAL and EDITOR often name the same program; the repeated command is dropped and the
    // earlier place kept.
    if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
      commands.push_back(std::move(command));
    }
  };

  const std::string terminal = FindProgram(std::string(kTerminal), env);
  for (const std::string* variable : {&env.visual, &env.editor}) {
    std::vector<std::string> words = SplitAtBlanks(*variable);
    if (words.empty()) continue;
    // Only the first word is resolved; the options after it are kept. "vim -n" with a terminal
    // becomes the terminal, "-e", vim's full path, "-n" and the file.
    words.front() = FindProgram(words.front(), env);
    if (words.front().empty()) continue;
    std::vector<std::string> command;
    if (!terminal.empty()) command = {terminal, "-e"};
    command.insert(command.end(), words.begin(), words.end());
    command.push_back(argument);
    add(std::move(command));
  }

  for (const std::string_view editor : kGraphicalEditors) {
    const std::string program = FindProgram(std::string(editor), env);
    if (!program.empty()) {
      add({program, argument});
      // The search ends at the first editor found, even when add dropped its command as a repeat,
      // so at most one command comes from this list.
      break;
    }
  }
  return commands;
}

}  // namespace orv
