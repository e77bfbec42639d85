#include "Unzipfile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ChildRun.h"
#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

using Members = std::vector<std::pair<std::string, std::string>>;

void WriteZip(const std::string& path, const Members& members) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, data] : members) {
    zip_fileinfo info{};
    ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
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
  EXPECT_EQ(Extract({{"readme.txt", "hi"}, {"srt", "x"}}).path, "");
  EXPECT_EQ(Extract({}).path, "");
  EXPECT_EQ(FilesIn(temp_), 0u);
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
