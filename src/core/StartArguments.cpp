/*
 * Sorts command-line arguments into switches, addresses and file names, and makes the file names
 * absolute. ReadStartArguments notes the start switch, drops switches and empty arguments, and
 * passes the rest through AnchorArgument, where addresses stay as given. The tests look at the
 * text alone, not at whether a file exists.
 */
#include "core/StartArguments.h"

#include <algorithm>
#include <cstddef>

#include "util/Text.h"

namespace orv {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsStartSwitch(std::string_view argument) {
  return argument.size() == 6 && (argument[0] == '-' || argument[0] == '/') &&
         EqualsIgnoringCase(argument.substr(1), "start");
}

}  // namespace

bool IsSwitch(std::string_view argument, PathStyle style) {
  if (argument.empty()) return false;
  if (argument.front() == '-') return true;
  if (argument.front() != '/') return false;
  if (style == PathStyle::kWindows) return true;
  // The size test is needed because all_of is true for an empty range, which would make "/" a
  // switch. "/start" is one; "/a/b.avi" is not, for its second '/'.
  return argument.size() > 1 && std::all_of(argument.begin() + 1, argument.end(), IsAsciiLetter);
}

bool IsAddress(std::string_view name) {
  const size_t end = name.find("://");
  if (end == std::string_view::npos || end < 2 || !IsAsciiLetter(name.front())) return false;
  return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::string AnchorArgument(std::string_view argument, std::string_view folder, PathStyle style,
                           DriveFolderLookup drive_folder) {
  if (IsSwitch(argument, style) || IsAddress(argument)) return std::string(argument);
  return AnchoredPath(folder, argument, style, drive_folder);
}

StartArguments ReadStartArguments(const std::vector<std::string>& arguments,
                                  std::string_view folder, PathStyle style,
                                  DriveFolderLookup drive_folder) {
  StartArguments read;
  for (const std::string& argument : arguments) {
    // Tested before the next line skips the switches, this one included.
    if (IsStartSwitch(argument)) read.start = true;
    if (argument.empty() || IsSwitch(argument, style)) continue;
    read.names.push_back(AnchorArgument(argument, folder, style, drive_folder));
  }
  return read;
}

}  // namespace orv
