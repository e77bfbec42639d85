#include "FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;

TEST(WriteFileAtomicallyTest, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(WriteFileAtomically(path, std::string("new\r\n\0x", 7)), 0);
  EXPECT_EQ(TempFolder::Read(path), std::string("new\r\n\0x", 7));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteFileAtomicallyTest, CreatesMissingFoldersAndFollowsALink) {
  TempFolder folder;
  const std::string deep = folder.File("a/b/c/playlist.mpl");
  EXPECT_EQ(WriteFileAtomically(deep, "x"), 0);
  EXPECT_EQ(TempFolder::Read(deep), "x");

  const std::string target = folder.Write("real.ini", "old");
  const std::string link = folder.File("link.ini");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(WriteFileAtomically(link, "new"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempFolder::Read(target), "new");
}

TEST(WriteFileAtomicallyTest, ReportsWhyAFileCannotBeWritten) {
  TempFolder folder;
  const std::string blocker = folder.Write("file", "I am a file");
  EXPECT_EQ(WriteFileAtomically(blocker + "/orv.ini", "x"), ENOTDIR);
  EXPECT_EQ(TempFolder::Read(blocker), "I am a file");

  std::filesystem::create_directory(folder.File("dir"));
  EXPECT_NE(WriteFileAtomically(folder.File("dir"), "x"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("dir")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("dir")),
                          std::filesystem::directory_iterator()),
            0);
}

TEST(ReadWholeFileTest, ReadsBytesAndRefusesFolders) {
  TempFolder folder;
  EXPECT_EQ(ReadWholeFile(folder.Write("a", std::string("\0\r\n", 3))), std::string("\0\r\n", 3));
  EXPECT_EQ(ReadWholeFile(folder.Path()), std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder.File("missing")), std::nullopt);
  EXPECT_FALSE(FileExists(folder.Path()));
  EXPECT_FALSE(FileExists(folder.File("missing")));
  EXPECT_TRUE(FileExists(folder.File("a")));
}

}  // namespace
}  // namespace orv
