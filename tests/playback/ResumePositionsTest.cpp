#include "playback/ResumePositions.h"

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "util/Text.h"
#ifndef _WIN32
#include <sys/stat.h>

#include "ChildRun.h"
#endif

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

class ResumePositionsTest : public ::testing::Test {
 protected:
  ResumePositionsTest() { std::filesystem::create_directories(folders_.program_folder); }
  std::string ProgramStore() const {
    return folders_.program_folder + std::string(kResumeFileName);
  }
  std::string ProfileStore() const {
    return folders_.user_profile_folder + std::string(kResumeFileName);
  }
  std::vector<KeptPosition> Kept() const { return ReadKeptPositions(IniFile(ProgramStore())); }

  TempFolder temp_;
  DataFolders folders_{temp_.Path() + "program" + TempFolder::Delimiter(),
                       temp_.Path() + "profile" + TempFolder::Delimiter()};
};

// Names a file system allows, that the file's lines could not carry as they stand.
TEST_F(ResumePositionsTest, AnyNameComesBackByteForByte) {
  const struct {
    const char* what;
    std::string name;
    std::string written;  // as the file holds it
  } names[] = {
      {"a tab and a line feed", "/m/a\tb\nc.avi", "/m/a%09b%0Ac.avi"},
      {"a carriage return", "/m/a\r.avi", "/m/a%0D.avi"},
      {"the format's own characters", "/m/[x]=y;z.avi", "/m/%5Bx%5D%3Dy%3Bz.avi"},
      {"a percent sign that looks like an escape", "/m/100%41.avi", "/m/100%2541.avi"},
      {"backslashes and spaces", "C:\\My Films\\ a .avi ", "C:\\My Films\\ a .avi "},
      {"a leading dash", "-vo null", "-vo null"},
      {"UTF-8", "/m/árvíztűrő tükörfúrógép.mkv", "/m/árvíztűrő tükörfúrógép.mkv"},
      {"bytes that are not UTF-8", "/m/\xE1rv\xEDz\xFF\xC3.avi", "/m/%E1rv%EDz%FF%C3.avi"},
      {"a NUL and DEL", std::string("/m/a\0b\x7F", 7), "/m/a%00b%7F"},
  };
  for (const auto& n : names) {
    EXPECT_EQ(EncodeResumeName(n.name), n.written) << n.what;
    ASSERT_TRUE(KeepPosition(folders_, n.name, 61.25)) << n.what;
  }
  for (const auto& n : names) {
    EXPECT_EQ(RecallPosition(folders_, n.name), 61.3) << n.what;
  }
  // One line per name, ended by CR LF.
  const std::string text = TempFolder::Read(ProgramStore());
  EXPECT_EQ(SplitLines(text).size(), std::size(names) + 2);  // the header and an empty line
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    EXPECT_EQ(text[at - 1], '\r');
  }

  const char* bad_escapes[] = {"", "/m/%", "/m/%4", "/m/%4G", "/m/%zz.avi"};
  for (const char* bad : bad_escapes) {
    EXPECT_EQ(DecodeResumeName(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(DecodeResumeName("/m/%e1%2f"), "/m/\xE1/");  // either case of hex digit
}

TEST_F(ResumePositionsTest, TheNewestComeFirstAndTheOldestDropOut) {
  std::vector<KeptPosition> full;
  for (size_t i = kResumeMaxKept + 50; i-- > 0;) {
    full.push_back({"/m/" + std::to_string(i), static_cast<double>(i + 10)});
  }
  IniFile store(ProgramStore());
  WriteKeptPositions(full, store);  // writes only the newest of them
  ASSERT_EQ(store.UpdateFile(), 0);
  EXPECT_EQ(Kept().size(), kResumeMaxKept);
  store.WriteString(kResumeSection, "999", "1 /m/hand-written");
  ASSERT_EQ(store.UpdateFile(), 0);
  EXPECT_EQ(Kept().size(), kResumeMaxKept);  // a longer file is read no further

  ASSERT_TRUE(KeepPosition(folders_, "/m/new", 5000));
  std::vector<KeptPosition> kept = Kept();
  ASSERT_EQ(kept.size(), kResumeMaxKept);
  EXPECT_EQ(kept.front(), (KeptPosition{"/m/new", 5000}));
  EXPECT_EQ(kept[1], (KeptPosition{"/m/249", 259}));
  EXPECT_EQ(kept.back(), (KeptPosition{"/m/51", 61}));
  EXPECT_EQ(RecallPosition(folders_, "/m/50"), std::nullopt);

  // Played again, a file moves to the front with its new position, once.
  ASSERT_TRUE(KeepPosition(folders_, "/m/100", 3600));
  kept = Kept();
  ASSERT_EQ(kept.size(), kResumeMaxKept);
  EXPECT_EQ(kept.front(), (KeptPosition{"/m/100", 3600}));
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                          [](const KeptPosition& k) { return k.media == "/m/100"; }),
            1);

  ASSERT_TRUE(ForgetPosition(folders_, "/m/100"));
  EXPECT_EQ(RecallPosition(folders_, "/m/100"), std::nullopt);
  EXPECT_EQ(Kept().size(), kResumeMaxKept - 1);
  EXPECT_EQ(Kept().front().media, "/m/new");
}

// Whatever stands in the file, and however another program left it, the entries that read
// well are kept and the others are lost alone.
TEST_F(ResumePositionsTest, ADamagedOrHostileFileLosesOnlyItsBadEntries) {
  temp_.Write("program/resume.ini",
              "garbage before any section\r\n"
              "[Other]\r\n1=5 /m/other-section.avi\r\n"
              "[Positions]\r\n"
              "1=12.5 /m/good1.avi\r\n"
              "2=-3 /m/negative.avi\r\n"
              "3=nan /m/nan.avi\r\n"
              "4=1e400 /m/overflow.avi\r\n"
              "5=99999999999 /m/too-long.avi\r\n"
              "6=12/m/no-space.avi\r\n"
              "7=12 \r\n"
              "8=12 /m/bad%zz.avi\r\n"
              "no equals sign\r\n"
              "9=40 /m/good1.avi\r\n"  // a second entry for the same name: the first wins
              "9=41 /m/same-key.avi\r\n"
              "10=\x89PNG\x1a\n"
              "11=0x10 /m/hex.avi\r\n"
              "12=7 /m/good2.avi");  // cut short by another program's save: no line end
  EXPECT_THAT(Kept(),
              ElementsAre(KeptPosition{"/m/good1.avi", 12.5}, KeptPosition{"/m/good2.avi", 7}));
  // The next change writes what was good, newest first, and nothing else.
  ASSERT_TRUE(KeepPosition(folders_, "/m/new.avi", 30));
  EXPECT_EQ(TempFolder::Read(ProgramStore()),
            "[Positions]\r\n1=30 /m/new.avi\r\n2=12.5 /m/good1.avi\r\n3=7 /m/good2.avi\r\n\r\n");

  // A store that is not even a file: nothing is kept, nothing breaks.
  std::filesystem::remove(ProgramStore());
  std::filesystem::create_directories(ProgramStore());
  EXPECT_EQ(RecallPosition(folders_, "/m/new.avi"), std::nullopt);
  EXPECT_TRUE(ForgetPosition(folders_, "/m/new.avi"));
  // Its save goes to the per-user folder, which the next start reads.
  EXPECT_TRUE(KeepPosition(folders_, "/m/new.avi", 30));
  EXPECT_EQ(RecallPosition(folders_, "/m/new.avi"), 30);
}

TEST_F(ResumePositionsTest, EachChangeReadsTheFileAgainSoAnotherCopysEntriesStay) {
  ASSERT_TRUE(KeepPosition(folders_, "/m/mine.avi", 100));
  // Another running copy saves its own entry meanwhile.
  IniFile other(ProgramStore());
  std::vector<KeptPosition> entries = ReadKeptPositions(other);
  entries.insert(entries.begin(), {"/m/theirs.avi", 200});
  WriteKeptPositions(entries, other);
  ASSERT_EQ(other.UpdateFile(), 0);

  ASSERT_TRUE(KeepPosition(folders_, "/m/next.avi", 300));
  EXPECT_THAT(Kept(),
              ElementsAre(KeptPosition{"/m/next.avi", 300}, KeptPosition{"/m/theirs.avi", 200},
                          KeptPosition{"/m/mine.avi", 100}));
}

TEST_F(ResumePositionsTest, ForgettingWhatIsNotKeptWritesNothing) {
  EXPECT_TRUE(ForgetPosition(folders_, "/m/a.avi"));
  EXPECT_FALSE(std::filesystem::exists(ProgramStore()));
  EXPECT_FALSE(std::filesystem::exists(ProfileStore()));
}

TEST_F(ResumePositionsTest, APerUserCopyWinsAndIsSavedWhereItWasRead) {
  temp_.Write("program/resume.ini", "[Positions]\r\n1=10 /m/program.avi\r\n");
  temp_.Write("profile/resume.ini", "[Positions]\r\n1=20 /m/profile.avi\r\n");
  EXPECT_EQ(RecallPosition(folders_, "/m/program.avi"), std::nullopt);
  EXPECT_EQ(RecallPosition(folders_, "/m/profile.avi"), 20);
  ASSERT_TRUE(KeepPosition(folders_, "/m/new.avi", 30));
  EXPECT_EQ(TempFolder::Read(ProgramStore()), "[Positions]\r\n1=10 /m/program.avi\r\n");
  EXPECT_EQ(RecallPosition(folders_, "/m/new.avi"), 30);
  EXPECT_EQ(ReadKeptPositions(IniFile(ProfileStore())).size(), 2u);
}

#ifndef _WIN32
// Root writes anywhere: the program folder is made read-only for a user without privileges.
TEST_F(ResumePositionsTest, AReadOnlyProgramFolderSendsTheSaveToThePerUserFolder) {
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  temp_.Write("program/resume.ini", "[Positions]\r\n1=10 /m/old.avi\r\n");
  testing::GiveToUnprivilegedUser(temp_.Path());
  ASSERT_EQ(::chmod(folders_.program_folder.c_str(), 0555), 0);
  const std::optional<std::string> result = testing::RunInChild(
      [&] {
        const bool kept = KeepPosition(folders_, "/m/new.avi", 30);
        // The next run reads the per-user copy, which carries the old entry on.
        return std::to_string(kept) + " " +
               FormatFloat(RecallPosition(folders_, "/m/new.avi").value_or(-1)) + " " +
               FormatFloat(RecallPosition(folders_, "/m/old.avi").value_or(-1));
      },
      true);
  ::chmod(folders_.program_folder.c_str(), 0755);
  EXPECT_EQ(result, "1 30 10");
  EXPECT_EQ(TempFolder::Read(ProgramStore()), "[Positions]\r\n1=10 /m/old.avi\r\n");
  EXPECT_EQ(ReadKeptPositions(IniFile(ProfileStore())).size(), 2u);
  // The save left no temporary beside either file.
  for (const std::string& folder : {folders_.program_folder, folders_.user_profile_folder}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename(), "resume.ini") << entry.path();
    }
  }
}
#endif

}  // namespace
}  // namespace orv
