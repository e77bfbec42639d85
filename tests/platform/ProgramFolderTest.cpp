/*
 * Checks ProgramFolder by appending this test program's own file name to its result, so the names
 * below must match the executable that the build makes.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace orv {
namespace {

#ifdef _WIN32
constexpr char kThisProgram[] = "platform_tests.exe";
constexpr char kDelimiter = '\\';
#else
constexpr char kThisProgram[] = "platform_tests";
constexpr char kDelimiter = '/';
#endif

TEST(ProgramFolderTest, IsTheFolderOfTheRunningProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), kDelimiter);
  const std::string program = folder + kThisProgram;
  // The char8_t copy makes std::filesystem read the folder's bytes as UTF-8.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::u8string(program.begin(), program.end())))
      << folder;
}

}  // namespace
}  // namespace orv
