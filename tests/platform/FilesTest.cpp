#include "Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;

TEST(IsLocalDiskTest, JudgesByTheFileSystemThatHoldsThePath) {
  TempFolder folder;
  EXPECT_TRUE(IsLocalDisk(folder.Write("a.avi", "")));
  EXPECT_TRUE(IsLocalDisk(folder.File("not/yet/there.avi")));  // judged by its folder
  EXPECT_TRUE(IsLocalDisk("/dev/shm/x.avi"));                  // tmpfs
  EXPECT_FALSE(IsLocalDisk("/proc/self/status"));              // neither disk nor memory
  EXPECT_FALSE(IsLocalDisk("http://host/a.avi"));
  EXPECT_FALSE(IsLocalDisk("dvd://1"));
  EXPECT_FALSE(IsLocalDisk("relative/a.avi"));
  EXPECT_FALSE(IsLocalDisk(""));
}

class PrivateTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", root_.Path().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    if (!saved_runtime_.empty()) ::setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
  }
  std::string Expected() const {
    return root_.Path() + "orvane-" + std::to_string(::getuid()) + "/";
  }

  TempFolder root_;
  std::string saved_runtime_;
};

TEST_F(PrivateTempFolderTest, MakesAFolderOnlyThisUserCanEnter) {
  EXPECT_EQ(PrivateTempFolder(), Expected());
  struct stat st {};
  ASSERT_EQ(::stat(Expected().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(Expected().c_str(), 0777);  // someone opened it up: closed again
  EXPECT_EQ(PrivateTempFolder(), Expected());
  ASSERT_EQ(::stat(Expected().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string runtime = root_.File("runtime");
  std::filesystem::create_directory(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(PrivateTempFolder(), runtime + "/orvane/");
}

TEST_F(PrivateTempFolderTest, RefusesALinkPlantedInItsPlace) {
  const std::string elsewhere = root_.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, Expected().substr(0, Expected().size() - 1));
  EXPECT_EQ(PrivateTempFolder(), std::nullopt);
}

}  // namespace
}  // namespace orv
