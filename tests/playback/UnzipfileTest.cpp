#include "playback/Unzipfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "ChildRun.h"
#endif

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "ZipFiles.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

using Members = testing::ZipMembers;
using testing::WriteZip;

// A path given as UTF-8 bytes, as the program keeps paths on every system.
fs::path Utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string ReadUtf8Path(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ExtractZipSubtitleTest : public ::testing::Test {
 protected:
  ExtractZipSubtitleTest() { fs::create_directories(temp_); }

  ZipSubtitleResult Extract(const Members& members) {
    WriteZip(archive_, members);
    return ExtractZipSubtitle(archive_, temp_);
  }
  size_t FilesIn(const std::string& folder) const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  TempFolder root_;
  std::string archive_ = root_.File("subs.zip");
  std::string temp_ = root_.File("tmp/");
};

TEST_F(ExtractZipSubtitleTest, UnpacksTheFirstSubtitleWhateverItsCase) {
  const ZipSubtitleResult first =
      Extract({{"readme.txt", "hi"},
               {"movie.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nSzia\r\n"},
               {"movie.sub", "{1}{2}x"}});
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(first.path, temp_ + "movie.srt");
  EXPECT_EQ(TempFolder::Read(first.path), "1\r\n00:00:01,000 --> 00:00:02,000\r\nSzia\r\n");
  EXPECT_EQ(FilesIn(temp_), 1u);

  const ZipSubtitleResult upper = Extract({{"MOVIE.Srt", "x"}});
  EXPECT_EQ(upper.path, temp_ + "MOVIE.Srt");
  const ZipSubtitleResult sub = Extract({{"idx.idx", "i"}, {"film.SUB", std::string(100000, 's')}});
  EXPECT_EQ(TempFolder::Read(sub.path), std::string(100000, 's'));
}

TEST_F(ExtractZipSubtitleTest, WithoutASubtitleNothingIsWritten) {
  const ZipSubtitleResult none = Extract({{"readme.txt", "hi"}, {"srt", "x"}});
  EXPECT_EQ(none.error, "");
  EXPECT_EQ(none.path, "");
  // An archive without members is its end record alone, with or without a comment.
  const std::string end_record("PK\x05\x06" + std::string(18, '\0'));
  for (const std::string& bytes :
       {end_record, end_record.substr(0, 20) + std::string("\x03\0", 2) + "abc"}) {
    root_.Write("empty.zip", bytes);
    const ZipSubtitleResult empty = ExtractZipSubtitle(root_.File("empty.zip"), temp_);
    EXPECT_EQ(empty.error, "") << bytes.size();
    EXPECT_EQ(empty.path, "") << bytes.size();
  }
  const ZipSubtitleResult written_empty = Extract({});
  EXPECT_EQ(written_empty.error, "");
  EXPECT_EQ(written_empty.path, "");
  EXPECT_EQ(FilesIn(temp_), 0u);

  // Neither a cut end record nor one that counts members is an empty archive.
  for (const std::string& bytes :
       {end_record.substr(0, 21), end_record.substr(0, 8) + "\x01" + end_record.substr(9),
        end_record.substr(0, 20) + std::string("\x05\0", 2) + "abc"}) {
    root_.Write("bad.zip", bytes);
    EXPECT_NE(ExtractZipSubtitle(root_.File("bad.zip"), temp_).error, "") << bytes.size();
  }
}

TEST_F(ExtractZipSubtitleTest, AMemberTooLargeForASubtitleIsRefusedWhole) {
  // Zeros pack small: a quarter of a megabyte in the archive.
  const ZipSubtitleResult large =
      Extract({{"readme.txt", "hi"}, {"movie.srt", std::string(kMaxSubtitleBytes + 1, '\0')}});
  EXPECT_EQ(large.path, "");
  EXPECT_NE(large.error.find("too large for a subtitle"), std::string::npos) << large.error;
  EXPECT_NE(large.error.find("movie.srt"), std::string::npos) << large.error;
  EXPECT_FALSE(fs::exists(temp_ + "movie.srt"));
}

TEST_F(ExtractZipSubtitleTest, TheUnpackerRemovesWhatItUnpackedAtTheEnd) {
  WriteZip(archive_, {{"movie.srt", "subtitle"}});
  root_.Write("other.srt", "not unpacked here");
  {
    SubtitleUnpacker unpacker;
    for (int round = 0; round < 2; ++round) {
      const ZipSubtitleResult result = unpacker.Extract(archive_, temp_);
      EXPECT_EQ(result.error, "");
      EXPECT_EQ(result.path, temp_ + "movie.srt");
      EXPECT_EQ(TempFolder::Read(temp_ + "movie.srt"), "subtitle");
    }
    EXPECT_NE(unpacker.Extract(root_.File("missing.zip"), temp_).error, "");
  }
  EXPECT_FALSE(fs::exists(temp_ + "movie.srt"));
  EXPECT_TRUE(fs::exists(root_.File("other.srt")));
}

TEST_F(ExtractZipSubtitleTest, ExtractingAgainOverwrites) {
  Extract({{"movie.srt", "first version, longer"}});
  const ZipSubtitleResult again = Extract({{"movie.srt", "second"}});
  EXPECT_EQ(TempFolder::Read(again.path), "second");
}

TEST_F(ExtractZipSubtitleTest, UnreadableArchivesAreErrors) {
  EXPECT_NE(ExtractZipSubtitle(root_.File("missing.zip"), temp_).error, "");
  root_.Write("junk.zip", std::string(5000, 'j'));
  EXPECT_NE(ExtractZipSubtitle(root_.File("junk.zip"), temp_).error, "");

  // Damage the compressed data of the only member: its CRC no longer matches.
  WriteZip(archive_, {{"movie.srt", std::string(20000, 'a') + "end"}});
  std::string bytes = TempFolder::Read(archive_);
  for (size_t i = 40; i < 60; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  root_.Write("subs.zip", bytes);
  const ZipSubtitleResult damaged = ExtractZipSubtitle(archive_, temp_);
  EXPECT_NE(damaged.error, "");
  EXPECT_FALSE(fs::exists(temp_ + "movie.srt"));

  // A folder in the member's name that the temp folder lacks.
  EXPECT_NE(Extract({{"subs/movie.srt", "x"}}).error, "");

  // A folder named like an archive.
  fs::create_directories(root_.File("folder.zip"));
  EXPECT_NE(ExtractZipSubtitle(root_.File("folder.zip"), temp_).error, "");
}

#ifdef _WIN32
TEST_F(ExtractZipSubtitleTest, DevicesAreNeitherReadNorWritten) {
  // A device or a pipe named as the archive is refused before anything reads from it.
  for (const char* archive : {"NUL", "CON", "\\\\.\\pipe\\orv-no-such-pipe.zip"}) {
    EXPECT_NE(ExtractZipSubtitle(archive, temp_).error, "") << archive;
  }
  // A member named like a device would write into the device, not a file in the folder.
  for (const char* name : {"nul.srt", "CON.srt", "aux.sub"}) {
    const ZipSubtitleResult result = Extract({{name, "x"}});
    EXPECT_NE(result.error, "") << name;
    EXPECT_EQ(result.path, "") << name;
  }
}

TEST_F(ExtractZipSubtitleTest, ASubtitleHeldOpenElsewhereIsAnError) {
  // Held open by another program that shares it with nobody: the earlier copy stays and the
  // failure is reported, not a stale success.
  const std::string earlier = root_.Write("tmp/movie.srt", "earlier");
  const std::wstring wide = fs::path(earlier).wstring();
  HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ZipSubtitleResult busy = Extract({{"movie.srt", "new"}});
  CloseHandle(held);
  EXPECT_NE(busy.error, "");
  EXPECT_EQ(busy.path, "");
  EXPECT_EQ(TempFolder::Read(earlier), "earlier");
}

TEST_F(ExtractZipSubtitleTest, AReadOnlySubtitleIsNotReplaced) {
  const std::string earlier = root_.Write("tmp/movie.srt", "earlier");
  const std::wstring wide = fs::path(earlier).wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE probe = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // wine run by root: the attribute becomes mode bits that root writes through.
    CloseHandle(probe);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this system lets a read-only file be written";
  }
  const ZipSubtitleResult read_only = Extract({{"movie.srt", "new"}});
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_NE(read_only.error, "");
  EXPECT_EQ(TempFolder::Read(earlier), "earlier");
}
#else
// FIFOs and device nodes are POSIX files.
TEST_F(ExtractZipSubtitleTest, AFifoOrADeviceNamedLikeAnArchiveIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(root_.File("fifo.zip").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(root_.File("zero.zip")));
  for (const char* name : {"fifo.zip", "zero.zip"}) {
    const std::optional<std::string> error =
        testing::RunInChild([&] { return ExtractZipSubtitle(root_.File(name), temp_).error; },
                            false, std::chrono::seconds(5));
    ASSERT_TRUE(error.has_value()) << name << " held the reader";
    EXPECT_NE(*error, "") << name;
  }
}
#endif

TEST(IsSafeMemberNameTest, OnlyNamesThatStayInTheirFolder) {
  struct Case {
    std::string name;
    bool posix;
    bool windows;
  };
  const std::vector<Case> cases = {
      {"movie.srt", true, true},
      {"sub/movie.srt", true, true},
      {"sub\\movie.srt", true, true},
      {"./movie.srt", true, true},
      {"..movie.srt", true, true},
      {"movie..srt", true, true},
      {"sub/..a/movie.srt", true, true},
      // A colon is a name byte on Linux; on Windows it names a stream of another file.
      {"Film: part 2.srt", true, false},
      {"movie.srt:hidden", true, false},
      {"", false, false},
      {std::string("a\0/../../b.srt", 12), false, false},
      {"../evil.srt", false, false},
      {"..\\evil.srt", false, false},
      {"a/../../evil.srt", false, false},
      {"sub\\..\\..\\evil.srt", false, false},
      {"sub/..\\../evil.srt", false, false},
      {"sub/..", false, false},
      {"..", false, false},
      // Windows trims trailing dots and blanks from a part: these become "..".
      {".. \\evil.srt", false, false},
      {"...\\evil.srt", false, false},
      {"/evil.srt", false, false},
      {"\\evil.srt", false, false},
      {"C:evil.srt", false, false},
      {"C:\\evil.srt", false, false},
      {"c:/evil.srt", false, false},
      {"\\\\server\\share\\evil.srt", false, false},
      {"\\\\?\\C:\\evil.srt", false, false},
      {"//server/share/evil.srt", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeMemberName(c.name, PathStyle::kPosix), c.posix) << c.name;
    EXPECT_EQ(IsSafeMemberName(c.name, PathStyle::kWindows), c.windows) << c.name;
  }
}

TEST_F(ExtractZipSubtitleTest, NothingIsWrittenOutsideTheTempFolder) {
  // Every form is refused on every system, so an archive behaves alike wherever it is opened.
  for (const char* name :
       {"../evil.srt", "/tmp/orv-evil.srt", "a/../../evil.srt", "sub/../../evil.Srt",
        "../../../../../../../../tmp/orv-evil.srt", "..\\evil.srt", "sub\\..\\..\\evil.srt",
        "C:evil.srt", "C:\\orv-evil.srt", "\\\\server\\share\\evil.srt", "\\orv-evil.srt"}) {
    const ZipSubtitleResult result = Extract({{name, "pwned"}});
    EXPECT_NE(result.error, "") << name;
    EXPECT_EQ(result.path, "") << name;
  }
  EXPECT_EQ(FilesIn(temp_), 0u);
  EXPECT_FALSE(fs::exists(root_.File("evil.srt")));
  EXPECT_FALSE(fs::exists(root_.File("evil.Srt")));
#ifdef _WIN32
  for (const char* outside : {"C:\\orv-evil.srt", "C:evil.srt", "\\orv-evil.srt"}) {
    EXPECT_FALSE(fs::exists(outside)) << outside;
  }
#else
  EXPECT_FALSE(fs::exists("/tmp/orv-evil.srt"));
#endif
}

#ifndef _WIN32
// Symbolic links are made here only where any user may make them.
TEST_F(ExtractZipSubtitleTest, ALinkAtTheSubtitlesNameIsReplacedNotFollowed) {
  const std::string outside = root_.Write("outside.txt", "keep me");
  fs::create_symlink(outside, temp_ + "movie.srt");
  const ZipSubtitleResult result = Extract({{"movie.srt", "subtitle"}});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(TempFolder::Read(outside), "keep me");
  EXPECT_FALSE(fs::is_symlink(temp_ + "movie.srt"));
  EXPECT_EQ(TempFolder::Read(temp_ + "movie.srt"), "subtitle");

  // A FIFO planted at the name would hold a writer until a reader came.
  ASSERT_EQ(::unlink((temp_ + "movie.srt").c_str()), 0);
  ASSERT_EQ(::mkfifo((temp_ + "movie.srt").c_str(), 0600), 0);
  const std::optional<std::string> error = testing::RunInChild(
      [&] {
        return Extract({{"movie.srt", "subtitle"}}).error;
      },
      false, std::chrono::seconds(5));
  ASSERT_TRUE(error.has_value()) << "the FIFO held the writer";
  EXPECT_NE(*error, "");
}
#endif

TEST_F(ExtractZipSubtitleTest, NamesBeyondAnyAnsiCodePageAndBinaryBytesComeThroughWhole) {
  // Hungarian, Greek and Chinese letters: no single-byte code page holds them all.
  const std::string folder = root_.File("Feliratok \xC5\x91\xC3\xBC \xCE\xB6 \xE5\xAD\x97/");
  fs::create_directories(Utf8Path(folder + "tmp/"));
  const std::string name = "Film \xC5\x90r\xC3\xBClet \xCE\xB6\xE5\xAD\x97.srt";
  // Ctrl-Z ends a text file for some readers and CR LF is changed by text mode: neither may.
  std::string bytes = "1\r\n\x1A\r\r\n\n\r\x1A\n";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += "\r\n\x1A";

  const std::string archive = folder + "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91 \xCE\xB6.zip";
  WriteZip(archive, {{"readme.txt", "hi"}, {name, bytes}});
  const ZipSubtitleResult result = ExtractZipSubtitle(archive, folder + "tmp/");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.path, folder + "tmp/" + name);
  EXPECT_EQ(ReadUtf8Path(result.path), bytes);

  // The look at an archive without members goes through the same calls.
  std::ofstream(Utf8Path(folder + "\xCE\xB6 empty.zip"), std::ios::binary)
      << std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const ZipSubtitleResult empty =
      ExtractZipSubtitle(folder + "\xCE\xB6 empty.zip", folder + "tmp/");
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.path, "");

  {
    SubtitleUnpacker unpacker;
    EXPECT_EQ(unpacker.Extract(archive, folder + "tmp/").path, result.path);
  }
  EXPECT_FALSE(fs::exists(Utf8Path(result.path))) << "the unpacker removes it at its end";
}

TEST(TUnZipFileTest, WalksMembersInDirectoryOrder) {
  TempFolder root;
  WriteZip(root.File("a.zip"), {{"one.txt", "1"}, {"dir/two.srt", "22"}});
  std::string error;
  const auto zip = TUnZipFile::Open(root.File("a.zip"), &error);
  ASSERT_NE(zip, nullptr) << error;
  TUnZipFileRec_s record;
  ASSERT_TRUE(zip->FindFirstMember(record));
  EXPECT_EQ(record.Name, "one.txt");
  EXPECT_EQ(record.Info.uncompressed_size, 1u);
  ASSERT_TRUE(zip->FindNextMember(record));
  EXPECT_EQ(record.Name, "dir/two.srt");
  {
    const auto stream = zip->OpenCurrentMember(&error);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), 2u);
    char buffer[8];
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "22");
    EXPECT_EQ(stream->Position(), 2u);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(stream->Write(buffer, 2), 0u);
  }
  EXPECT_FALSE(zip->FindNextMember(record));
}

}  // namespace
}  // namespace orv
