// The program's command line, read once into what it asks for: the names it gives, each made
// absolute against the folder the program was started in, and its switches. The first start
// reads its own arguments here, a second start anchors the names it hands over here, and the
// running copy reads what it was handed here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/PathRules.h"

namespace orv {

struct StartArguments {
  // The names in the order given, switches and empty arguments left out. A file's name is
  // absolute; an address ("http://host/x", "dvd://1") is as given.
  std::vector<std::string> names;
  // "-start" or "/start", in any letter case, was among the arguments.
  bool start = false;
};

// A switch begins with '-', or with '/' in the Windows path style; in the POSIX style, where
// '/' begins every absolute path, only a '/' followed by letters alone ("/start") is a switch.
bool IsSwitch(std::string_view argument, PathStyle style = kNativePathStyle);

// An address rather than a file: a scheme of two or more letters, digits, '+', '-' or '.',
// led by a letter, before "://" ("dvd://1", "http://host/x"). One letter before ":" is a
// Windows drive.
bool IsAddress(std::string_view name);

// `argument` as the running copy needs it, whatever its own working folder: a file's name made
// absolute against `folder` and, for another drive's "D:x", that drive's folder
// (AnchoredPath); switches and addresses as they are.
std::string AnchorArgument(std::string_view argument, std::string_view folder,
                           PathStyle style = kNativePathStyle,
                           DriveFolderLookup drive_folder = nullptr);

// Reads the arguments (the program path not among them) given in `folder`. An empty folder,
// as when it cannot be told, leaves relative names as they are.
StartArguments ReadStartArguments(const std::vector<std::string>& arguments,
                                  std::string_view folder, PathStyle style = kNativePathStyle,
                                  DriveFolderLookup drive_folder = nullptr);

}  // namespace orv
