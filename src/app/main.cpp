// The process entry of Orvane. `--version` and `--help` are answered here and nowhere else;
// a second start hands its command line to the copy that already runs and ends; only
// otherwise is the Qt application loaded, from its library, so that the hand-off pays for no
// toolkit at all.
#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>  // after windows.h, whose types it uses
#else
#include <dlfcn.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Launcher.h"
#include "core/Handoff.h"
#include "platform/Files.h"
#include "platform/HandoffChannel.h"
#include "platform/ProgramFolder.h"
#include "util/FileIo.h"
#ifdef _WIN32
#include "util/WideText.h"
#endif

namespace {

constexpr char kVersionText[] = "Orvane " ORV_VERSION "\n";

constexpr char kUsageText[] =
    "Usage: orv [FILE] [-start]\n"
    "       orv --version | --help\n"
    "\n"
    "Orvane " ORV_VERSION
    ", a graphical front end for the MPlayer media player.\n"
    "\n"
    "  FILE       a media file or stream address, shown in the main window ready to\n"
    "             play; or a playlist file: .mpl replaces the playlist, .m3u adds to\n"
    "             it. The first name is the file; later ones are not opened. A\n"
    "             relative name counts from the folder orv is started in.\n"
    "  -start     play at once; also /start, in any case (-START). Without it the\n"
    "             window plays at once only with \"Play files from the command line\"\n"
    "             ticked in the settings.\n"
    "  --version  print the version and end.\n"
    "  --help     print this text and end.\n"
    "\n"
    "With \"Only one copy at a time\" ticked (the default), a start while Orvane\n"
    "already runs gives its files to that window and ends; two or more media files\n"
    "then replace its playlist.\n"
    "\n"
    "Every argument that begins with \"-\", or is \"/\" and letters only, is a switch.\n"
    "To open a file whose name begins with \"-\", such as one named --version or\n"
    "--help, give it with its folder: orv ./--version\n"
    "\n"
    "Qt's own options (for example -platform NAME, -style NAME) are taken by Qt.\n";

// The text `--version` or `--help` asks for; only either alone on the command line does,
// so that every other command line keeps its meaning (a file of that name is "./--version").
std::optional<std::string_view> RequestedInformation(int argc, char* argv[]) {
  if (argc != 2) return std::nullopt;
  const std::string_view argument = argv[1];
  if (argument == "--version") return kVersionText;
  if (argument == "--help") return kUsageText;
  return std::nullopt;
}

// Prints `text` to standard output; the exit code. A text that did not arrive whole is a
// failure, so that a script reading it is not told otherwise.
int Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "orv: cannot write to standard output: %s\n", std::strerror(errno));
  return 1;
}

// How long a second start waits for the answers of a running copy before it starts on its
// own: a copy that hangs must not hang every later start. One seen at work is busy, or the
// machine is, and is waited for longer.
constexpr std::chrono::milliseconds kHandoffLimit{3000};
constexpr std::chrono::milliseconds kHandoffLongest{30000};

// Gives the command line to a running copy of this user; true when it took it. Runs before
// anything else, so it reads no settings and makes no window.
bool HandedOff(int argc, char* argv[]) {
  const std::optional<std::string> folder = orv::PrivateTempFolder();
  if (!folder || argc < 1) return false;
  std::vector<std::string> arguments(argv, argv + argc);
  // The folder relative names on the command line are meant in.
  const std::string working_folder = orv::CurrentFolder();
  if (working_folder.empty()) return false;
  arguments = orv::AnchorRelativePaths(std::move(arguments), working_folder, orv::kNativePathStyle,
                                       orv::DriveFolder);
  // The running copy drops the program path, so one that cannot travel is not worth failing.
  if (!orv::JoinCommandLine({arguments.front()})) arguments.front() = "orv";
  const std::optional<std::string> text = orv::JoinCommandLine(arguments);
  // Names that cannot be carried exactly are opened here rather than altered there.
  if (!text) return false;
  return orv::HandOffCommandLine(*folder, *text,
                                 {orv::WM_INSTANCE_QUERY, orv::WM_INSTANCE_COMMANDLINE},
                                 kHandoffLimit, kHandoffLongest) == orv::HandoffResult::kHandedOff;
}

// The application's entry in its library, which lives beside the program and nowhere else:
// a folder named at build time need not exist where the program is installed, and whoever
// made it there could have the program run their code.
using Entry = int (*)(int, char*[]);
Entry LoadApplication() {
  const std::string path = orv::ProgramFolder() + kApplicationLibrary;
#ifdef _WIN32
  // Only the full path: the usual search would also look in the working folder.
  if (HMODULE library =
          ::LoadLibraryExW(orv::Widen(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
    // GetProcAddress returns every symbol as one function type; void(*)() passes between.
    if (FARPROC found = ::GetProcAddress(library, "OrvRunApplication")) {
      return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(found));
    }
  }
  std::fprintf(stderr, "orv: cannot load the application %s: error %lu\n", path.c_str(),
               ::GetLastError());
#else
  // Its calls into the toolkit are bound as they are first made, as for any program's own
  // libraries: binding all of them up front costs a start about 2 M instructions more.
  void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library != nullptr) {
    if (auto* entry = reinterpret_cast<Entry>(::dlsym(library, "OrvRunApplication"))) return entry;
  }
  std::fprintf(stderr, "orv: cannot load the application: %s\n", ::dlerror());
#endif
  return nullptr;
}

#ifdef _WIN32
// The command line as the system has it, in UTF-8: the `argv` of the C runtime is in the ANSI
// code page, which cannot carry every file name.
std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(orv::Narrow(wide[i]));
    ::LocalFree(wide);
  }
  return arguments;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef _WIN32
  std::vector<std::string> utf8 = Utf8Arguments();
  std::vector<char*> utf8_argv;
  for (std::string& argument : utf8) utf8_argv.push_back(argument.data());
  utf8_argv.push_back(nullptr);
  if (!utf8.empty()) {
    argc = static_cast<int>(utf8.size());
    argv = utf8_argv.data();
  }
#endif
  // Before the hand-off: a running copy would take these for switches and do nothing.
  if (const auto text = RequestedInformation(argc, argv)) return Print(*text);
  if (HandedOff(argc, argv)) return 0;
  const Entry entry = LoadApplication();
  return entry != nullptr ? entry(argc, argv) : 1;
}
