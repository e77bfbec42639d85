// The language files that ship with the program, for checks that run in every language.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace orv::testing {

// Copies the shipped language files into `folder` (inside `temp`, ending in '/'); gives the
// codes of the languages a user can choose, the built-in one ("") first.
inline std::vector<std::string> InstallLanguages(const TempFolder& temp,
                                                 const std::string& folder) {
  std::vector<std::string> codes;
  for (const auto& entry : std::filesystem::directory_iterator(ORV_SOURCE_DIR "/lang")) {
    if (entry.path().extension() != ".lng") continue;
    temp.Write(folder + entry.path().filename().string(), TempFolder::Read(entry.path().string()));
    codes.push_back(entry.path().stem().string());
  }
  std::sort(codes.begin(), codes.end());
  codes.insert(codes.begin(), "");
  return codes;
}

}  // namespace orv::testing
