/*
 * Runs the file functions against real files in temporary folders and checks both the returned
 * value and what is left on disk. Tests before the platform split run everywhere; the rest need
 * Windows attributes, share modes and pipes, or POSIX modes, owners, locks and links. A save is
 * expected to go through a temporary beside its target, so many tests list the folder afterwards
 * to catch a leftover. Where a read could block or root's rights would hide a refusal, the POSIX
 * tests run the call in a child process and compare the text it hands back.
 */
#include "util/FileIo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"
#include "util/Utils.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
#ifndef _WIN32
using testing::RunInChild;
using testing::RunUnprivileged;
#endif
using testing::TempFolder;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

// Lists the names without filtering, so hidden files, folders and leftover temporaries all show
// up. The iterator promises no order, which is why expectations with several names use
// UnorderedElementsAre.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(testing::FsPath(folder))) {
    names.push_back(testing::Utf8(entry.path().filename()));
  }
  return names;
}

// Bytes that a text-mode reader or writer would change: a CR LF pair, a lone CR, a lone LF, a
// 0x1A (where text mode stops reading) and a NUL.
const std::string kRawBytes(
    "a\r\nb\rc\nd\x1A"
    "e\0f\r",
    13);

TEST(WriteFileAtomicallyTest, ReplacesTheContentAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  // The old text is 32 bytes against 13 new ones, so writing over it without truncating would
  // leave a tail that the comparison catches.
  const std::string path = folder.Write("orv.ini", "old content, longer than the new");
  EXPECT_EQ(WriteFileAtomically(path, kRawBytes), 0);
  EXPECT_EQ(TempFolder::Read(path), kRawBytes);
  EXPECT_THAT(Names(folder.Path()), ElementsAre("orv.ini"));
  EXPECT_EQ(ReadWholeFile(path), kRawBytes);
}

TEST(WriteFileAtomicallyTest, CreatesMissingFolders) {
  TempFolder folder;
  // None of a, b and c exists yet, so the save has to create three levels before it can write.
  const std::string deep = folder.File("a/b/c/playlist.mpl");
  EXPECT_EQ(WriteFileAtomically(deep, "x"), 0);
  EXPECT_EQ(TempFolder::Read(deep), "x");
}

TEST(FileIoTest, NamesOutsideTheAnsiCodePageAreWrittenReadAndListed) {
  TempFolder folder;
  // No single legacy Windows code page holds all these letters, so a conversion through one would
  // lose some. The folder is not created here: the first save has to do it, under a name just as
  // hard.
  const std::string sub = folder.File("ő-ж-日本");
  const std::string path = sub + TempFolder::Delimiter() + "lejátszási lista ж 日本.mpl";
  ASSERT_EQ(WriteFileAtomically(path, "[Settings]\r\n"), 0);
  EXPECT_EQ(TempFolder::Read(path), "[Settings]\r\n");
  EXPECT_EQ(ReadWholeFile(path), "[Settings]\r\n");
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(KindOf(path), FileKind::kRegular);
  EXPECT_EQ(KindOf(sub), FileKind::kFolder);
  EXPECT_THAT(VisibleFiles(sub), ElementsAre("lejátszási lista ж 日本.mpl"));
  // The first save created the file; this one replaces an existing file, which must cope with the
  // same name.
  ASSERT_EQ(WriteFileAtomically(path, "second"), 0);
  EXPECT_EQ(ReadWholeFile(path), "second");
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_EQ(KindOf(path), FileKind::kMissing);
}

// Hidden means an attribute on Windows and a leading dot on POSIX, so each platform sets up its
// own unlisted files.
TEST(VisibleFilesTest, ListsFilesButNotFoldersOrHiddenOnes) {
  TempFolder folder;
  folder.Write("enu.lng", "");
  // The folder's own name looks like a language file, so a filter by name alone would list it. The
  // file inside must not appear either, as the listing does not descend.
  folder.Write("lang.lng/inner", "");
#ifdef _WIN32
  const std::string hidden = folder.Write("hidden.lng", "");
  ASSERT_TRUE(SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // The system attribute alone, without the hidden one, is enough to keep a file out of the list.
  const std::string system = folder.Write("system.lng", "");
  ASSERT_TRUE(SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_SYSTEM));
#else
  folder.Write(".hidden.lng", "");
#endif
  EXPECT_THAT(VisibleFiles(folder.Path()), ElementsAre("enu.lng"));
  // A folder that does not exist gives an empty list, the same answer as a folder with nothing
  // visible in it.
  EXPECT_THAT(VisibleFiles(folder.File("missing")), ElementsAre());
}

TEST(ReadWholeFileTest, ReadsBytesAndRefusesFolders) {
  TempFolder folder;
  EXPECT_EQ(ReadWholeFile(folder.Write("a", kRawBytes)), kRawBytes);
  // A failed read gives nullopt and not an empty string, so callers can tell it from an empty
  // file.
  EXPECT_EQ(ReadWholeFile(folder.Path()), std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder.File("missing")), std::nullopt);
  // FileExists answers for files only: a folder that is there still gives false.
  EXPECT_FALSE(FileExists(folder.Path()));
  EXPECT_FALSE(FileExists(folder.File("missing")));
  EXPECT_TRUE(FileExists(folder.File("a")));
}

TEST(ReadAtTest, ReadsFromAnOffsetUpToTheEnd) {
  TempFolder folder;
  // Starts at a value that is neither success nor a likely code, so the 0 expected below proves
  // that a successful open sets it.
  int error = -5;
  const FileHandle file = OpenForReading(folder.Write("a", kRawBytes), &error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(FileSize(file), kRawBytes.size());
  char buffer[32] = {};
  // Offset 8 of 13 leaves 5 bytes: 0x1A, e, NUL, f and CR. The result is the count really read,
  // not the 32 asked for.
  EXPECT_EQ(ReadAt(file, 8, buffer, sizeof buffer), kRawBytes.size() - 8);
  EXPECT_EQ(std::string(buffer, kRawBytes.size() - 8), kRawBytes.substr(8));
  // Goes back to offset 1 after a read that reached the end, so the offset passed in must decide
  // the position, not where the last read stopped. Bytes 1 to 3 are CR, LF and b.
  EXPECT_EQ(ReadAt(file, 1, buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "\r\nb");
  // An offset past the end reads 0 bytes and is not an error.
  EXPECT_EQ(ReadAt(file, 100, buffer, 3), 0u);
}

TEST(IsExecutableTest, OnlyRegularFilesTheSystemWouldStart) {
  TempFolder folder;
#ifdef _WIN32
  // Windows starts a file as a program by its extension.
  const std::string script = folder.Write("tool.EXE", "MZ");
  const std::string plain = folder.Write("text.txt", "");
  // Has a program's extension but is a folder, so the extension alone must not decide.
  fs::create_directories(testing::FsPath(folder.File("dir.exe")));
  EXPECT_FALSE(IsExecutable(folder.File("dir.exe")));
#else
  const std::string script = folder.Write("tool", "#!/bin/sh\n");
  const std::string plain = folder.Write("text", "");
  // Modes are set explicitly because the ones a new file gets depend on the umask.
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
#endif
  // On POSIX a new folder normally carries execute bits, which there mean the right to enter it. A
  // test of the mode bits alone would take it for a program.
  fs::create_directories(testing::FsPath(folder.File("dir")));
  EXPECT_TRUE(IsExecutable(script));
  EXPECT_FALSE(IsExecutable(plain));
  EXPECT_FALSE(IsExecutable(folder.File("dir")));
  EXPECT_FALSE(IsExecutable(folder.File("missing")));
}

// Each refusal must return a specific code and leave what stood in the way as it was.
TEST(WriteFileAtomicallyTest, ReportsWhyAFileCannotBeWritten) {
  TempFolder folder;
  const std::string blocker = folder.Write("file", "I am a file");
#ifdef _WIN32
  constexpr int kFileOnTheWay = ERROR_PATH_NOT_FOUND;
#else
  constexpr int kFileOnTheWay = ENOTDIR;
#endif
  // The path goes through a regular file as if it were a folder, so the missing folder cannot be
  // created. Each system has its own code for this.
  EXPECT_EQ(WriteFileAtomically(blocker + TempFolder::Delimiter() + "orv.ini", "x"), kFileOnTheWay);
  EXPECT_EQ(TempFolder::Read(blocker), "I am a file");

#ifdef _WIN32
  // A device name is no file to replace.
  EXPECT_EQ(WriteFileAtomically(folder.File("nul"), "x"), kErrorInvalid);
#else
  // A FIFO or a device, also behind a link, is not replaced by a file.
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(folder.File("device")));
  // The link itself could be replaced without harm to the FIFO, so the save has to look at what
  // the link leads to before it refuses.
  ASSERT_EQ(::symlink(folder.File("fifo").c_str(), folder.File("link").c_str()), 0);
  for (const char* name : {"fifo", "device", "link"}) {
    EXPECT_EQ(WriteFileAtomically(folder.File(name), "x"), EINVAL) << name;
  }
  // Renaming a temporary over these would have succeeded and turned them into regular files, so
  // the returned code alone is not enough proof.
  EXPECT_TRUE(fs::is_fifo(folder.File("fifo")));
  EXPECT_TRUE(fs::is_character_file(folder.File("device")));
#endif

  std::filesystem::create_directory(folder.File("dir"));
  EXPECT_EQ(WriteFileAtomically(folder.File("dir"), "x"), kErrorIsFolder);
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("dir")));
  // The folder must also still be empty: a temporary must not have been put inside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("dir")),
                          std::filesystem::directory_iterator()),
            0);
}

// Beside orv.ini: what a killed save left, files that only look alike, and the temporary of a
// save still under way, whose path is returned for the caller to hold as that save would.
std::string WriteTemporariesBesideOrvIni(const TempFolder& folder) {
  // The names that the tests expect to be cleared have a dot, the file's name, a dot and six
  // letters or digits.
  folder.Write(".orv.ini.Ab12Cd", "left by a killed save");
  // Starts like a temporary of orv.ini, but its ending has three characters instead of six.
  folder.Write(".orv.ini.bak", "not one of ours");
  // Has the six-character ending but lacks the leading dot.
  folder.Write("orv.ini.Ab12Cd", "nor this");
  // Has the full form of a temporary, but for playlist.mpl, so a save of orv.ini must leave it
  // alone.
  folder.Write(".playlist.mpl.Zz99zz", "another file's");
  // By name this is no different from the stale one above; only being held open or locked marks it
  // as live. A caller that does not hold it would see it removed.
  return folder.Write(".orv.ini.LiVe00", "a save in progress");
}

#ifdef _WIN32
using testing::HeldFile;

// A command prompt leaves each drive's last folder to what it starts as "=D:".
TEST(DriveFolderTest, IsTheFolderKeptForTheDriveElseItsRoot) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"=Q:", L"Q:\\filmek \u00e9s"));
  EXPECT_EQ(DriveFolder("Q:"), "Q:\\filmek \xc3\xa9s");
  // A null value deletes the variable, which leads to the second case: no kept folder, so the
  // drive's root.
  ASSERT_TRUE(SetEnvironmentVariableW(L"=Q:", nullptr));
  EXPECT_EQ(DriveFolder("Q:"), "Q:\\");
  const std::string current = CurrentFolder();
  ASSERT_GE(current.size(), 2u);
  // For the drive of the working folder the answer is the working folder itself. The first two
  // characters, such as "C:", name that drive.
  EXPECT_EQ(DriveFolder(current.substr(0, 2)), current);
}

TEST(ReadFileBytesTest, ReadsOnlyRegularFilesAndNeverWaits) {
  TempFolder folder;
  folder.Write("file", "bytes");
  // A pipe whose server never writes: a read of it would wait for good.
  const std::string pipe = "\\\\.\\pipe\\orv-test-" + std::to_string(GetCurrentProcessId());
  // The process id in the name keeps test runs side by side from colliding. The handle stays open
  // until the end of the test so that the pipe exists while it is being read.
  const HANDLE server =
      CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // Folds the possible results into one string, so each expectation checks content, absence and
  // code at once. Bytes are tested first because their presence means the read succeeded.
  const auto outcome = [](const std::string& path) {
    const FileBytes read = ReadFileBytes(path);
    if (read.bytes) return "bytes:" + *read.bytes;
    return read.Missing() ? std::string("missing") : "error:" + std::to_string(read.error);
  };
  EXPECT_EQ(outcome(folder.File("file")), "bytes:bytes");
  EXPECT_EQ(outcome(pipe), "error:" + std::to_string(kNotRegularFile));
  // Windows takes "nul" for the null device even inside a folder, so this is an existing thing
  // that is no regular file.
  EXPECT_EQ(outcome(folder.File("nul")), "error:" + std::to_string(kNotRegularFile));
  EXPECT_EQ(outcome(folder.Path()), "error:" + std::to_string(kErrorIsFolder));
  EXPECT_EQ(outcome(folder.File("missing")), "missing");
  // A path that runs through a regular file counts as missing, not as an error.
  EXPECT_EQ(outcome(folder.File("file") + "\\x"), "missing");
  EXPECT_EQ(outcome(folder.File("missing\\x")), "missing");
  EXPECT_EQ(ReadErrorText(kNotRegularFile), "Not a regular file\n");
  CloseHandle(server);
}

TEST(ReadFileBytesTest, AFileThatCannotBeReadExistsAndSaysWhy) {
  TempFolder folder;
  const std::string locked = folder.Write("locked", "secret");
  // With no sharing granted, a further open for reading fails with a sharing violation, even from
  // this same process.
  const HeldFile held(locked, GENERIC_READ, 0);  // shares nothing
  ASSERT_TRUE(held);
  const FileBytes read = ReadFileBytes(locked);
  // No bytes and yet not missing: a caller must be able to tell an unreadable file from an absent
  // one, or it might treat existing data as if there were none.
  EXPECT_FALSE(read.bytes);
  EXPECT_FALSE(read.Missing());
  EXPECT_EQ(read.error, ERROR_SHARING_VIOLATION);
  // A system code gets the system's own message; kNotRegularFile has a text of its own.
  EXPECT_EQ(ReadErrorText(read.error), SystemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_NE(ReadErrorText(read.error), "");
}

TEST(WriteFileAtomicallyTest, AReadOnlyFileIsNotReplaced) {
  TempFolder folder;
  const std::string locked = folder.Write("orv.ini", "kept");
  ASSERT_TRUE(SetFileAttributesW(testing::FsPath(locked).c_str(), FILE_ATTRIBUTE_READONLY));
  // A writable file in the same folder is the control: its save succeeds, so the refusal comes
  // from the attribute and not from the folder.
  const std::string writable = folder.Write("free.ini", "old");
  EXPECT_EQ(WriteFileAtomically(locked, "new"), kErrorAccessDenied);
  EXPECT_NE(ReadErrorText(kErrorAccessDenied), "");
  EXPECT_EQ(WriteFileAtomically(writable, "new"), 0);
  EXPECT_EQ(TempFolder::Read(locked), "kept");
  EXPECT_TRUE(GetFileAttributesW(testing::FsPath(locked).c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(TempFolder::Read(writable), "new");
  // The refused save must not leave its temporary either.
  EXPECT_THAT(Names(folder.Path()), UnorderedElementsAre("orv.ini", "free.ini"));
  // Windows does not by default delete a file marked read-only, so the mark is taken off before
  // the folder goes out of scope.
  SetFileAttributesW(testing::FsPath(locked).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WriteFileAtomicallyTest, AFileHeldOpenByAnotherProgramIsNotReplacedAndTheSaveFails) {
  TempFolder folder;
  const std::string path = folder.Write("playlist.mpl", "old");
  // Neither mode shares deletion, which replacing the file needs. The second one does share
  // writing, so a save that fell back to writing in place would get through and fail the check for
  // "old".
  for (const DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    // Declared inside the loop so that each round's handle is closed before the next opens, and
    // before the save that is expected to succeed.
    const HeldFile held(path, GENERIC_READ, share);
    ASSERT_TRUE(held);
    const int error = WriteFileAtomically(path, "new");
    // The exact code is left open; it only has to be a failure for which the system has a text.
    EXPECT_NE(error, 0) << share;
    EXPECT_NE(SystemErrorText(error), "") << error;
    EXPECT_EQ(TempFolder::Read(path), "old");
    EXPECT_THAT(Names(folder.Path()), ElementsAre("playlist.mpl"));
  }
  EXPECT_EQ(WriteFileAtomically(path, "new"), 0);
  EXPECT_EQ(TempFolder::Read(path), "new");
}

TEST(WriteFileAtomicallyTest, AHiddenFileStaysHidden) {
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  ASSERT_TRUE(SetFileAttributesW(testing::FsPath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(WriteFileAtomically(path, "new"), 0);
  EXPECT_EQ(TempFolder::Read(path), "new");
  // The new content arrives in another file, which would be visible unless the save carried the
  // attribute over.
  EXPECT_TRUE(GetFileAttributesW(testing::FsPath(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(WriteFileAtomicallyTest, TemporariesOfKilledSavesAreRemovedAndLiveOnesKept) {
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  const std::string live = WriteTemporariesBesideOrvIni(folder);
  // As a save holds its temporary: open for writing, not to be deleted by others.
  const HeldFile held(live, GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_TRUE(held);
  // No separate cleanup call is needed here: the save itself clears the stale temporary of its own
  // target.
  EXPECT_EQ(WriteFileAtomically(path, "new"), 0);
  EXPECT_THAT(Names(folder.Path()),
              UnorderedElementsAre("orv.ini", ".orv.ini.bak", "orv.ini.Ab12Cd",
                                   ".playlist.mpl.Zz99zz", ".orv.ini.LiVe00"));
  EXPECT_EQ(TempFolder::Read(path), "new");

  folder.Write(".orv.ini.Xy34Zw", "left by another killed save");
  // Called directly this time, to show that clearing works without a save and still spares the
  // held file.
  RemoveStaleTemporaries(path);
  EXPECT_THAT(Names(folder.Path()),
              UnorderedElementsAre("orv.ini", ".orv.ini.bak", "orv.ini.Ab12Cd",
                                   ".playlist.mpl.Zz99zz", ".orv.ini.LiVe00"));
  // There is no result to compare; the call just has to return when the folder does not exist.
  RemoveStaleTemporaries(folder.File("missing\\orv.ini"));
}
#else
// Mode bits, links, FIFOs, devices, users and signals are POSIX facts.
struct stat Stat(const std::string& path) {
  // If stat fails, the zeroed struct is returned, so the mode reads as 0 and the user as 0, which
  // is root. The keyword struct is needed because a function named stat hides the type.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST(WriteFileAtomicallyTest, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  TempFolder folder;
  const std::string path = folder.Write("orv.ini", "old");
  // 0640 is neither the private 0600 that temporaries usually get nor the common 0644, so finding
  // it afterwards shows that the mode was copied from the old file.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // The length 7 is given because a plain literal would end at the NUL, after 5 bytes.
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
  // Renaming over the link would put a regular file in its place and leave the target old, so both
  // the link and the target are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempFolder::Read(target), "new");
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
  // The child is given five seconds. If no outcome comes back, the word matches none of the
  // expected ones and the comparison fails instead of hanging.
  return outcome.value_or("blocked");
}

TEST(ReadFileBytesTest, ReadsOnlyRegularFilesAndNeverWaits) {
  TempFolder folder;
  // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait
  // without end.
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(folder.File("device")));
  // The link exists but its target does not, and the reader goes by the target: the result is
  // missing.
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
  // Root may read a file whatever its mode, so the test is meaningful only under another user, and
  // is skipped where there is none.
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  TempFolder folder;
  // The folder changes hands too, so that the other user can reach the file and only the file's
  // own mode stands in the way.
  testing::GiveToUnprivilegedUser(folder.Path());
  const std::string locked = folder.Write("locked", "secret");
  testing::GiveToUnprivilegedUser(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  // The child can hand back only text, so the two flags become digits: "00" means no bytes and not
  // missing, followed by the message for EACCES.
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
  // Owning the folder gives the user the right to rename over any file in it, even a read-only
  // one. The refusal must therefore come from the save checking the target's own mode.
  testing::GiveToUnprivilegedUser(folder.Path());
  const std::string locked = folder.Write("orv.ini", "kept");
  testing::GiveToUnprivilegedUser(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  // Saving through a link must respect the mode of the file behind it, not that of the link.
  const std::string link = folder.File("link.ini");
  ASSERT_EQ(::symlink(locked.c_str(), link.c_str()), 0);
  const std::string writable = folder.Write("free.ini", "old");
  testing::GiveToUnprivilegedUser(writable);
  // The three codes are joined in order: locked file, link to it, writable file. The final 0 shows
  // that this user can save in the folder.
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
  // The test runs as root here, so a newly created replacement would belong to root unless the
  // save gave it the old owner.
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
  const std::string live = WriteTemporariesBesideOrvIni(folder);
  // A flock belongs to one opening of the file, so the save sees this lock as foreign even though
  // it runs in the same process. The handle must live until after the check, as closing it frees
  // the lock.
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
  // The link and its target are in different folders, so looking beside the link would find
  // nothing to clear.
  fs::create_symlink(folder.Path() + "data/orv.ini", folder.Path() + "orv.ini");
  folder.Write("data/.orv.ini.Ab12Cd", "left by a killed save");
  folder.Write("data/.orv.ini.bak", "not one of ours");
  folder.Write("data/.playlist.mpl.Zz99zz", "another file's");
  const std::string live = folder.Write("data/.orv.ini.LiVe00", "a save in progress");
  const FileHandle held(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  // Only the stale file in data goes; the locked one has the same form of name and stays.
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
  // 4 MiB takes long enough to write that some kills can land in the middle of a save. Each
  // content repeats one letter, so a mixture or a short file equals neither string.
  const std::string old_bytes(4 << 20, 'o');
  const std::string new_bytes(4 << 20, 'n');
  ASSERT_EQ(WriteFileAtomically(path, old_bytes), 0);
  for (int round = 0; round < 12; ++round) {
    const pid_t pid = ::fork();
    // Must stop the test on failure: with a pid of -1, the kill below would signal every process
    // this user may signal.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child must not return into the test framework, so it saves in an endless loop until it
      // is killed.
      for (;;) WriteFileAtomically(path, new_bytes);
    }
    // The delay grows from 3 ms in round 0 to 80 ms in round 11, so the kills fall at different
    // points of a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Read only after waitpid, when the child is gone and nothing can still change the file.
    const std::string now = TempFolder::Read(path);
    EXPECT_TRUE(now == old_bytes || now == new_bytes) << "round " << round;
  }
  // A killed save cannot clean up after itself, but its lock ends with the process. This save can
  // therefore take the leftovers for stale and clear them.
  ASSERT_EQ(WriteFileAtomically(path, "last"), 0);
  EXPECT_THAT(Names(folder.Path()), ElementsAre("playlist.mpl"));
}

#endif  // _WIN32

}  // namespace
}  // namespace orv
