#include "Unzipfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ChildRun.h"
#include "TempFolder.h"
#include "ZipFiles.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

using Members = testing::ZipMembers;
using testing::WriteZip;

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

  // A FIFO or a device named like an archive is refused at once.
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

TEST_F(ExtractZipSubtitleTest, NothingIsWrittenOutsideTheTempFolder) {
  for (const char* name : {"../evil.srt", "/tmp/orv-evil.srt", "a/../../evil.srt",
                           "sub/../../evil.Srt", "../../../../../../../../tmp/orv-evil.srt"}) {
    const ZipSubtitleResult result = Extract({{name, "pwned"}});
    EXPECT_NE(result.error, "") << name;
    EXPECT_EQ(result.path, "") << name;
  }
  EXPECT_FALSE(fs::exists(root_.File("evil.srt")));
  EXPECT_FALSE(fs::exists("/tmp/orv-evil.srt"));

  // A link planted where the subtitle goes is replaced, not followed.
  const std::string outside = root_.Write("outside.txt", "keep me");
  fs::create_symlink(outside, temp_ + "movie.srt");
  const ZipSubtitleResult result = Extract({{"movie.srt", "subtitle"}});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(TempFolder::Read(outside), "keep me");
  EXPECT_FALSE(fs::is_symlink(temp_ + "movie.srt"));
  EXPECT_EQ(TempFolder::Read(temp_ + "movie.srt"), "subtitle");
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
