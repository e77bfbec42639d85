// The real program in a program folder of its own: the program, and beside it the library
// that holds its windows (linked, not copied: it is large).
#pragma once

#include <filesystem>
#include <string>

namespace orv::testing {

inline void CopyProgram(const std::string& built_program, const std::string& folder) {
  namespace fs = std::filesystem;
  fs::copy_file(built_program, folder + "orv");
  fs::create_symlink(fs::path(built_program).parent_path() / "liborvane.so",
                     folder + "liborvane.so");
}

}  // namespace orv::testing
