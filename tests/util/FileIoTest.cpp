#include "FileIo.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "TempFolder.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::RunInChild;
using testing::RunUnprivileged;
using testing::TempFolder;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

struct stat Stat(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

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

  // A FIFO or a device, also behind a link, is not replaced by a file.
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(folder.File("device")));
  ASSERT_EQ(::symlink(folder.File("fifo").c_str(), folder.File("link").c_str()), 0);
  for (const char* name : {"fifo", "device", "link"}) {
    EXPECT_EQ(WriteFileAtomically(folder.File(name), "x"), EINVAL) << name;
  }
  EXPECT_TRUE(fs::is_fifo(folder.File("fifo")));
  EXPECT_TRUE(fs::is_character_file(folder.File("device")));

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

// What a read of `path` gives, run where a blocked open cannot hold the test: "bytes:...",
// "missing" or "error:<errno>".
std::string ReadOutcome(const std::string& path) {
  const std::optional<std::string> outcome = RunInChild(
      [&] {
        const FileBytes read = ReadFileBytes(path);
        if (read.bytes) return "bytes:" + *read.bytes;
        return read.Missing() ? std::string("missing") : "error:" + std::to_string(read.error);
      },
      false, std::chrono::seconds(5));
  return outcome.value_or("blocked");
}

TEST(ReadFileBytesTest, ReadsOnlyRegularFilesAndNeverWaits) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(folder.File("device")));
  ASSERT_EQ(::symlink(folder.File("nowhere").c_str(), folder.File("dangling").c_str()), 0);
  folder.Write("file", "bytes");
  const std::string file_as_folder = folder.File("file") + "/x";
  EXPECT_EQ(ReadOutcome(folder.File("file")), "bytes:bytes");
  EXPECT_EQ(ReadOutcome(folder.File("fifo")), "error:" + std::to_string(kNotRegularFile));
  EXPECT_EQ(ReadOutcome(folder.File("device")), "error:" + std::to_string(kNotRegularFile));
  EXPECT_EQ(ReadOutcome(folder.Path()), "error:" + std::to_string(EISDIR));
  EXPECT_EQ(ReadOutcome(folder.File("missing")), "missing");
  EXPECT_EQ(ReadOutcome(folder.File("dangling")), "missing");
  EXPECT_EQ(ReadOutcome(file_as_folder), "missing");
  EXPECT_EQ(ReadErrorText(kNotRegularFile), "Not a regular file\n");
}

TEST(ReadFileBytesTest, AFileThatCannotBeReadExistsAndSaysWhy) {
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFolder folder;
  testing::GiveToUnprivilegedUser(folder.Path());
  const std::string locked = folder.Write("locked", "secret");
  testing::GiveToUnprivilegedUser(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  EXPECT_EQ(RunUnprivileged([&] {
              const FileBytes read = ReadFileBytes(locked);
              return std::to_string(read.bytes.has_value()) + std::to_string(read.Missing()) +
                     ReadErrorText(read.error);
            }),
            "00" + ReadErrorText(EACCES));
}

TEST(WriteFileAtomicallyTest, AFileLockedAgainstWritingIsNotReplaced) {
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFolder folder;
  testing::GiveToUnprivilegedUser(folder.Path());
  const std::string locked = folder.Write("orv.ini", "kept");
  testing::GiveToUnprivilegedUser(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string link = folder.File("link.ini");
  ASSERT_EQ(::symlink(locked.c_str(), link.c_str()), 0);
  const std::string writable = folder.Write("free.ini", "old");
  testing::GiveToUnprivilegedUser(writable);
  EXPECT_EQ(RunUnprivileged([&] {
              return std::to_string(WriteFileAtomically(locked, "new")) + " " +
                     std::to_string(WriteFileAtomically(link, "new")) + " " +
                     std::to_string(WriteFileAtomically(writable, "new"));
            }),
            std::to_string(EACCES) + " " + std::to_string(EACCES) + " 0");
  EXPECT_EQ(TempFolder::Read(locked), "kept");
  EXPECT_EQ(Stat(locked).st_mode & 0777, 0444u);
  EXPECT_EQ(Stat(locked).st_uid, testing::UnprivilegedUser()->uid);
  EXPECT_EQ(TempFolder::Read(writable), "new");
  EXPECT_THAT(Names(folder.Path()), UnorderedElementsAre("orv.ini", "link.ini", "free.ini"));
}

TEST(WriteFileAtomicallyTest, AnotherUsersFileKeepsItsOwner) {
  if (!testing::CanGiveFilesAway()) GTEST_SKIP() << "only root can write another user's file";
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  testing::GiveToUnprivilegedUser(path);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(WriteFileAtomically(path, "new"), 0);
  EXPECT_EQ(TempFolder::Read(path), "new");
  EXPECT_EQ(Stat(path).st_uid, testing::UnprivilegedUser()->uid);
  EXPECT_EQ(Stat(path).st_mode & 0777, 0640u);
}

TEST(WriteFileAtomicallyTest, TemporariesOfKilledSavesAreRemovedAndLiveOnesKept) {
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  folder.Write(".orv.ini.Ab12Cd", "left by a killed save");
  folder.Write(".orv.ini.bak", "not one of ours");
  folder.Write("orv.ini.Ab12Cd", "nor this");
  folder.Write(".playlist.mpl.Zz99zz", "another file's");
  const std::string live = folder.Write(".orv.ini.LiVe00", "a save in progress");
  const FileHandle held(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  EXPECT_EQ(WriteFileAtomically(path, "new"), 0);
  EXPECT_THAT(Names(folder.Path()),
              UnorderedElementsAre("orv.ini", ".orv.ini.bak", "orv.ini.Ab12Cd",
                                   ".playlist.mpl.Zz99zz", ".orv.ini.LiVe00"));
  EXPECT_EQ(TempFolder::Read(path), "new");
}

TEST(RemoveStaleTemporariesTest, ClearsWhatKilledSavesLeftBesideTheFileALinkNames) {
  TempFolder folder;
  fs::create_directories(folder.Path() + "data");
  folder.Write("data/orv.ini", "kept as it is");
  fs::create_symlink(folder.Path() + "data/orv.ini", folder.Path() + "orv.ini");
  folder.Write("data/.orv.ini.Ab12Cd", "left by a killed save");
  folder.Write("data/.orv.ini.bak", "not one of ours");
  folder.Write("data/.playlist.mpl.Zz99zz", "another file's");
  const std::string live = folder.Write("data/.orv.ini.LiVe00", "a save in progress");
  const FileHandle held(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  RemoveStaleTemporaries(folder.Path() + "orv.ini");
  EXPECT_THAT(
      Names(folder.Path() + "data"),
      UnorderedElementsAre("orv.ini", ".orv.ini.bak", ".playlist.mpl.Zz99zz", ".orv.ini.LiVe00"));
  EXPECT_EQ(TempFolder::Read(folder.Path() + "orv.ini"), "kept as it is");
  // Nothing is there to clear, not even the folder.
  RemoveStaleTemporaries(folder.Path() + "missing/orv.ini");
}

TEST(WriteFileAtomicallyTest, KilledSavesLeaveNothingBehind) {
  TempFolder folder;
  const std::string path = folder.File("playlist.mpl");
  const std::string old_bytes(4 << 20, 'o');
  const std::string new_bytes(4 << 20, 'n');
  ASSERT_EQ(WriteFileAtomically(path, old_bytes), 0);
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (;;) WriteFileAtomically(path, new_bytes);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string now = TempFolder::Read(path);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "round " << round;
  }
  ASSERT_EQ(WriteFileAtomically(path, "last"), 0);
  EXPECT_THAT(Names(folder.Path()), ElementsAre("playlist.mpl"));
}

}  // namespace
}  // namespace orv
