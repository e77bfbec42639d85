/*
 * Runs equalizer presets through real files in a temporary folder, from opening to the exact bytes
 * left on disk. A test prepares a program folder and a per-user folder, and `Open` picks the file
 * from what it finds there. `Save` and `Delete` then change the presets, and `Close` must come
 * before a test checks what was written, since it reports write errors and may move the presets to
 * the other folder. `FileName` is therefore checked again after a `Close` that had to fall back.
 * Name checking is tested separately, without files.
 */
#include "settings/EqualizerPresets.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstring>
#include <filesystem>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HeldFile.h"
#include "TempFolder.h"
#include "util/Utils.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::TempFolder;

// Ten values joined by colons, the sixth being -12. The tests expect this text back unchanged,
// both from `Value` and in the file.
constexpr const char* kCut1k = "0:0:0:0:0:-12:0:0:0:0";

// A name is stored as a `[name]` header line, so a closing bracket or a line break anywhere spoils
// it, while `[` and `;` do so only at the start: `a;b[c` is valid, `;Rock` is not. Blanks around a
// name are accepted, but a name of blanks alone counts as empty.
TEST(PresetNameTest, RefusesNamesThatCannotComeBackAsTheSamePreset) {
  const struct {
    const char* name;
    PresetName check;
  } cases[] = {
      {"", PresetName::kEmpty},
      {"   ", PresetName::kEmpty},
      {" \t ", PresetName::kEmpty},
      {"Rock", PresetName::kValid},
      {" Rock ", PresetName::kValid},
      {"a;b[c", PresetName::kValid},
      {"Zene ünnepre", PresetName::kValid},
      {"a]b", PresetName::kUnstorable},
      {"Rock]", PresetName::kUnstorable},
      {"[Rock", PresetName::kUnstorable},
      {";Rock", PresetName::kUnstorable},
      {"Rock\n[Main]", PresetName::kUnstorable},
      {"Rock\r", PresetName::kUnstorable},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckPresetName(c.name), c.check) << c.name;
}

// The file names are formed by plain joining, so both folders must end with a delimiter. `temp_`
// has to stay declared before `folders_`, whose initializer uses it. Each test gets its own
// fixture object, so a test may change `folders_` freely.
class EqualizerPresetsTest : public ::testing::Test {
 protected:
  std::string ProgramFile() const { return folders_.program_folder + "equalizer.ini"; }
  std::string ProfileFile() const { return folders_.user_profile_folder + "equalizer.ini"; }

  TempFolder temp_;
  DataFolders folders_{temp_.File("program/"), temp_.File("profile/")};
};

// The per-user file replaces the shared one as a whole: the two lists are not merged, and a preset
// found only in the program folder reads as an empty value.
TEST_F(EqualizerPresetsTest, APerUserFileHidesTheProgramFolders) {
  temp_.Write("program/equalizer.ini", "[Shared]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n");
  EqualizerPresets shared = EqualizerPresets::Open(folders_);
  EXPECT_EQ(shared.FileName(), ProgramFile());
  EXPECT_THAT(shared.Names(), ElementsAre("Shared"));

  temp_.Write("profile/equalizer.ini", "[Mine]\r\nValue=2:2:2:2:2:2:2:2:2:2\r\n");
  EqualizerPresets mine = EqualizerPresets::Open(folders_);
  EXPECT_EQ(mine.FileName(), ProfileFile());
  EXPECT_THAT(mine.Names(), ElementsAre("Mine"));
  EXPECT_EQ(mine.Value("MINE"), "2:2:2:2:2:2:2:2:2:2");
  EXPECT_EQ(mine.Value("Shared"), "");
}

TEST_F(EqualizerPresetsTest, WithNoFileThePresetsBelongToTheProgramFolder) {
  EqualizerPresets presets = EqualizerPresets::Open(folders_);
  EXPECT_EQ(presets.FileName(), ProgramFile());
  EXPECT_THAT(presets.Names(), IsEmpty());
}

TEST_F(EqualizerPresetsTest, SavesAppendReplaceInAnyCaseAndTheFileHoldsNothingElse) {
  EqualizerPresets presets = EqualizerPresets::Open(folders_);
  ASSERT_TRUE(presets.Save("Rock", "1:2:3:4:5:6:7:8:9:10"));
  ASSERT_TRUE(presets.Save("Voice", kCut1k));
  ASSERT_TRUE(presets.Save("Bass", "6:6:0:0:0:0:0:0:0:0"));
  // Replacing keeps the place and the first spelling: the entry stays first and is still called
  // `Rock`, with only its value changed.
  ASSERT_TRUE(presets.Save("rOCK", "0:0:0:0:0:0:0:0:0:0.5"));
  presets.Delete("VOICE");
  ASSERT_TRUE(presets.Save("Voice", kCut1k));  // made anew, so it comes last
  EXPECT_THAT(presets.Names(), ElementsAre("Rock", "Bass", "Voice"));

  // The file text compared below also proves that a refused name leaves nothing behind.
  for (const char* refused : {"", "  ", "x]", "[x", ";x", "x\ny"}) {
    EXPECT_FALSE(presets.Save(refused, kCut1k)) << refused;
  }
  EXPECT_EQ(presets.Close(folders_), "");
  EXPECT_EQ(TempFolder::Read(ProgramFile()),
            "[Rock]\r\nValue=0:0:0:0:0:0:0:0:0:0.5\r\n\r\n"
            "[Bass]\r\nValue=6:6:0:0:0:0:0:0:0:0\r\n\r\n"
            "[Voice]\r\nValue=0:0:0:0:0:-12:0:0:0:0\r\n\r\n");
}

// A hand-edited file with [A] and [a]: each name reaches its own preset, and one spelled in
// neither way the first of them.
TEST_F(EqualizerPresetsTest, PresetsWhoseNamesDifferOnlyInCaseAreEachReachedByTheirOwnName) {
  // In `[a]` the value has a lower-case key and follows another key, so it must be found in any
  // case and at any position.
  temp_.Write("program/equalizer.ini",
              "[A]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n\r\n[B]\r\nValue=3:3:3:3:3:3:3:3:3:3\r\n\r\n"
              "[a]\r\nOther=x\r\nvalue=2:2:2:2:2:2:2:2:2:2\r\n\r\n");
  EqualizerPresets presets = EqualizerPresets::Open(folders_);
  EXPECT_THAT(presets.Names(), ElementsAre("A", "B", "a"));
  EXPECT_EQ(presets.Value("A"), "1:1:1:1:1:1:1:1:1:1");
  EXPECT_EQ(presets.Value("a"), "2:2:2:2:2:2:2:2:2:2");
  // No preset is spelled `b`, so the lookup falls back to `B`.
  EXPECT_EQ(presets.Value("b"), "3:3:3:3:3:3:3:3:3:3");
  ASSERT_TRUE(presets.Save("a", kCut1k));
  EXPECT_EQ(presets.Value("A"), "1:1:1:1:1:1:1:1:1:1");
  EXPECT_EQ(presets.Value("a"), kCut1k);
  presets.Delete("a");
  EXPECT_THAT(presets.Names(), ElementsAre("A", "B"));
  // With `[a]` gone the same name has no exact match left and reaches `[A]`.
  EXPECT_EQ(presets.Value("a"), "1:1:1:1:1:1:1:1:1:1");
  EXPECT_EQ(presets.Close(folders_), "");
  EXPECT_EQ(TempFolder::Read(ProgramFile()),
            "[A]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n\r\n[B]\r\nValue=3:3:3:3:3:3:3:3:3:3\r\n\r\n");
}

// `Open` finds no file and settles on the program folder; only the failed write in `Close` moves
// the presets, and `FileName` then follows.
TEST_F(EqualizerPresetsTest, AnUnwritableProgramFolderMovesThePresetsToThePerUserFolder) {
  // A file where the program folder would need a folder: unwritable even for root.
  folders_.program_folder = temp_.Write("program-file", "") + TempFolder::Delimiter();
  EqualizerPresets presets = EqualizerPresets::Open(folders_);
  ASSERT_TRUE(presets.Save("Voice", kCut1k));
  EXPECT_EQ(presets.Close(folders_), "");
  EXPECT_EQ(presets.FileName(), ProfileFile());
  EXPECT_THAT(EqualizerPresets::Open(folders_).Names(), ElementsAre("Voice"));
}

TEST_F(EqualizerPresetsTest, AFailedSaveIsReportedWithTheSystemsReason) {
#ifdef _WIN32
  const std::string reason = SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
  const std::string reason = std::strerror(ENOTDIR);
#endif
  // Neither folder can be written.
  folders_.program_folder = temp_.Write("program-file", "") + TempFolder::Delimiter();
  const char delimiter = TempFolder::Delimiter();
  // The extra `sub` level puts a regular file in the middle of the path, so creating a folder
  // there fails with ENOTDIR on POSIX, not with EEXIST.
  folders_.user_profile_folder = temp_.Write("profile-file", "") + delimiter + "sub" + delimiter;
  EqualizerPresets nowhere = EqualizerPresets::Open(folders_);
  ASSERT_TRUE(nowhere.Save("Voice", kCut1k));
  std::string error = nowhere.Close(folders_);
  // The presets started in the program folder, yet the error names the per-user file, the
  // fallback.
  EXPECT_THAT(error, HasSubstr(ProfileFile()));
  EXPECT_THAT(error, HasSubstr(reason));

  // The per-user file itself cannot be written any more: its folder became a file.
  folders_.user_profile_folder = temp_.File("profile/");
  temp_.Write("profile/equalizer.ini", "[Old]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n");
  // Must be opened before the folder is moved away, so that the presets are already tied to the
  // per-user file when writing it becomes impossible.
  EqualizerPresets mine = EqualizerPresets::Open(folders_);
  ASSERT_EQ(mine.FileName(), ProfileFile());
  std::filesystem::rename(testing::FsPath(temp_.File("profile")),
                          testing::FsPath(temp_.File("moved")));
  temp_.Write("profile", "");
  ASSERT_TRUE(mine.Save("Voice", kCut1k));
  error = mine.Close(folders_);
  EXPECT_THAT(error, HasSubstr("Nem tudom létrehozni a(z) " + ProfileFile() + " fájlt."));
  EXPECT_THAT(error, HasSubstr(reason));
}

#ifndef _WIN32
// FIFOs are POSIX files.
TEST_F(EqualizerPresetsTest, AnUnreadablePerUserFileIsReportedOnceAndKept) {
  // `mkfifo` creates no parent folders.
  std::filesystem::create_directories(testing::FsPath(folders_.user_profile_folder));
#ifdef _WIN32
  // Another program keeps the file to itself.
  temp_.Write("profile/equalizer.ini", "[Old]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n");
  std::optional<testing::HeldFile> held;
  held.emplace(ProfileFile(), GENERIC_READ, 0);
  ASSERT_TRUE(*held);
  const std::string reason = SystemErrorText(ERROR_SHARING_VIOLATION);
#else
  ASSERT_EQ(::mkfifo(ProfileFile().c_str(), 0600), 0);  // not read, and nothing waits for it
  const std::string reason = "Not a regular file\n";
#endif
  std::string error;
  EqualizerPresets presets = EqualizerPresets::Open(folders_, &error);
  // The whole message is compared, including the line feed that ends the reason.
  EXPECT_EQ(error, "Cannot open file " + ProfileFile() + ". " + reason);
  // After the failed read presets can still be saved, and `Close` returns no second error.
  ASSERT_TRUE(presets.Save("Voice", kCut1k));
  EXPECT_EQ(presets.Close(folders_), "");
#ifdef _WIN32
  held.reset();
  EXPECT_EQ(TempFolder::Read(ProfileFile()), "[Old]\r\nValue=1:1:1:1:1:1:1:1:1:1\r\n");
#else
  // Still a FIFO, so `Close` has not put a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_fifo(ProfileFile()));
#endif
}
#endif

}  // namespace
}  // namespace orv
