// The process entry of Orvane. A second start hands its command line to the copy that
// already runs and ends; only otherwise is the Qt application loaded, from its library, so
// that the hand-off pays for no toolkit at all.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Files.h"
#include "Handoff.h"
#include "HandoffChannel.h"
#include "Launcher.h"
#include "ProgramFolder.h"

namespace {

// How long a second start waits for each answer of a running copy before it starts on its
// own: a copy that hangs must not hang every later start.
constexpr std::chrono::milliseconds kHandoffLimit{3000};

// Gives the command line to a running copy of this user; true when it took it. Runs before
// anything else, so it reads no settings and makes no window.
bool HandedOff(int argc, char* argv[]) {
  const std::optional<std::string> folder = orv::PrivateTempFolder();
  if (!folder || argc < 1) return false;
  std::vector<std::string> arguments(argv, argv + argc);
  char working_folder[PATH_MAX];
  if (::getcwd(working_folder, sizeof working_folder) == nullptr) return false;
  arguments = orv::AnchorRelativePaths(std::move(arguments), working_folder);
  // The running copy drops the program path, so one that cannot travel is not worth failing.
  if (!orv::JoinCommandLine({arguments.front()})) arguments.front() = "orv";
  const std::optional<std::string> text = orv::JoinCommandLine(arguments);
  // Names that cannot be carried exactly are opened here rather than altered there.
  if (!text) return false;
  return orv::HandOffCommandLine(*folder, *text,
                                 {orv::WM_INSTANCE_QUERY, orv::WM_INSTANCE_COMMANDLINE},
                                 kHandoffLimit) == orv::HandoffResult::kHandedOff;
}

// The application's entry in its library, which lives beside the program and nowhere else:
// a folder named at build time need not exist where the program is installed, and whoever
// made it there could have the program run their code.
using Entry = int (*)(int, char*[]);
Entry LoadApplication() {
  const std::string path = orv::ProgramFolder() + kApplicationLibrary;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library != nullptr) {
    if (auto* entry = reinterpret_cast<Entry>(::dlsym(library, "OrvRunApplication"))) return entry;
  }
  std::fprintf(stderr, "orv: cannot load the application: %s\n", ::dlerror());
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (HandedOff(argc, argv)) return 0;
  const Entry entry = LoadApplication();
  return entry != nullptr ? entry(argc, argv) : 1;
}
