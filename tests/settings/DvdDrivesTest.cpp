#include "settings/DvdDrives.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "ChildRun.h"
#include "TempFolder.h"
#endif

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// A disc's label is any bytes the disc holds; the drive list shows each control character
// and each byte that is no UTF-8 as the replacement character, and keeps every other letter.
TEST(DisplayedLabelTest, ControlCharactersAndStrayBytesShowAsReplacementCharacters) {
  const std::string kMark = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"MY MOVIE", "MY MOVIE"},
      {"\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91", "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91"},
      {std::string("A\0B", 3), "A" + kMark + "B"},
      {"\x1B[2JX", kMark + "[2JX"},
      {"BEL\x07", "BEL" + kMark},
      {"\xFF\xFE", kMark + kMark},
      {"LINE\nBREAK\r", "LINE" + kMark + "BREAK" + kMark},
      {"TAB\tDEL\x7F", "TAB" + kMark + "DEL" + kMark},
      {"C1\xC2\x9B", "C1" + kMark},
      {"CUT\xC3", "CUT" + kMark},
      {"", ""},
  };
  for (const auto& [label, shown] : cases) EXPECT_EQ(DisplayedLabel(label), shown) << label;
#ifndef _WIN32
  // An escaped line feed in a udev link name arrives decoded, and is shown harmlessly too.
  EXPECT_EQ(DisplayedLabel(DecodeUdevName("TWO\\x0aLINES")), "TWO" + kMark + "LINES");
#endif
}

TEST(OpticalDriveLettersTest, PresentOpticalDrivesInLetterOrder) {
  // A:, C:, D:, E: and Z:, and bits above Z:, which name no drive.
  const uint32_t mask = 1u << 0 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 25 | 0xFC000000u;
  std::string asked;
  const auto optical = [&asked](char letter) {
    asked += letter;
    return letter == 'D' || letter == 'E' || letter == 'Z' || letter == 'B';
  };
  EXPECT_THAT(OpticalDriveLetters(mask, optical), ElementsAre("D:", "E:", "Z:"));
  EXPECT_EQ(asked, "ACDEZ") << "only present drives are asked for their type";
  EXPECT_THAT(OpticalDriveLetters(0, optical), ElementsAre());
}

#ifdef _WIN32
TEST(ListOpticalDrivesTest, LettersWithAColonOfPresentDrives) {
  const std::vector<std::string> drives = ListOpticalDrives();
  const DWORD present = GetLogicalDrives();
  for (const std::string& drive : drives) {
    ASSERT_EQ(drive.size(), 2u) << drive;
    EXPECT_TRUE(drive[0] >= 'A' && drive[0] <= 'Z') << drive;
    EXPECT_EQ(drive[1], ':') << drive;
    EXPECT_NE(present >> (drive[0] - 'A') & 1u, 0u) << drive;
  }
  EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
  EXPECT_EQ(std::adjacent_find(drives.begin(), drives.end()), drives.end());
}

TEST(ReadVolumeLabelTest, APresentDriveHasALabelAndAnAbsentOneNone) {
  // The system drive always has a volume, though its label may be empty.
  EXPECT_TRUE(ReadVolumeLabel("C:").has_value());
  EXPECT_TRUE(ReadVolumeLabel("c:\\").has_value());
  const DWORD present = GetLogicalDrives();
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if ((present >> (letter - 'A') & 1u) == 0) {
      EXPECT_EQ(ReadVolumeLabel(std::string{letter, ':'}), std::nullopt) << letter;
      break;
    }
  }
  // Only a drive is asked: a network path could keep the caller waiting.
  for (const char* text : {"", "C", "1:", "C:\\Windows", "\\\\server\\share\\", "CC:"}) {
    EXPECT_EQ(ReadVolumeLabel(text), std::nullopt) << text;
  }
}
#else
// Linux finds its drives in sysfs and reads the disc's descriptor itself.
using testing::TempFolder;

constexpr size_t kSector = 2048;

// A disc image up to and with its primary volume descriptor, holding `volume_id` (padded to
// its 32 bytes with blanks) at offset 40.
std::string IsoImage(std::string_view volume_id, char type = 1, std::string_view magic = "CD001") {
  std::string image(17 * kSector, '\0');
  char* descriptor = image.data() + 16 * kSector;
  descriptor[0] = type;
  magic.copy(descriptor + 1, 5);
  descriptor[6] = 1;
  std::string field(volume_id);
  field.resize(32, ' ');
  field.copy(descriptor + 40, 32);
  return image;
}

TEST(ListOpticalDrivesTest, OnlySrEntriesInTheOrderOfTheirNumbers) {
  TempFolder folder;
  for (const char* name : {"sr10", "loop0", "sr1", "sda", "sr0", "sr2", "sr", "srx", "sr1p1"}) {
    fs::create_directories(folder.File(std::string("block/") + name));
  }
  EXPECT_THAT(ListOpticalDrives(folder.File("block"), "/dev"),
              ElementsAre("/dev/sr0", "/dev/sr1", "/dev/sr2", "/dev/sr10"));
  // The real /sys/block holds links, not folders.
  TempFolder links;
  fs::create_directories(links.File("block"));
  fs::create_symlink("../devices/virtual/sr3", links.File("block/sr3"));
  EXPECT_THAT(ListOpticalDrives(links.File("block"), "/d"), ElementsAre("/d/sr3"));
  EXPECT_THAT(ListOpticalDrives(folder.File("missing"), "/dev"), ElementsAre());
}

TEST(ReadVolumeLabelTest, ReadsTheVolumeIdentifierOfAnIsoImage) {
  struct Case {
    std::string field;
    std::string label;
  };
  const Case cases[] = {
      {"MOVIE", "MOVIE"},
      {"MY DISC   ", "MY DISC"},
      {"", ""},  // a disc without a label still has one: an empty one
      {std::string("ZEROS\0\0\0", 8), "ZEROS"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      {" LEAD", " LEAD"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string image = folder.Write("disc.iso", IsoImage(c.field));
    EXPECT_EQ(ReadVolumeLabel(image, folder.File("no-links")), c.label) << c.field;
  }
}

TEST(ReadVolumeLabelTest, NoLabelWithoutAPrimaryIso9660Descriptor) {
  TempFolder folder;
  const std::string images[] = {
      folder.Write("zeros.img", std::string(17 * kSector, '\0')),
      folder.Write("short.iso", IsoImage("CUT").substr(0, 16 * kSector + 100)),
      folder.Write("empty.iso", ""),
      folder.Write("udf.iso", IsoImage("NOTISO", 1, "BEA01")),
      folder.Write("supplementary.iso", IsoImage("JOLIET", 2)),
  };
  for (const std::string& image : images) {
    EXPECT_EQ(ReadVolumeLabel(image, folder.File("no-links")), std::nullopt) << image;
  }
}

TEST(ReadVolumeLabelTest, ALinkInTheLabelFolderNamesTheDiscWithItsEscapesDecoded) {
  TempFolder folder;
  // The device holds no file system that this code reads: the label must come from the link.
  const std::string device = folder.Write("dev/sr0", std::string(17 * kSector, '\0'));
  const std::string other = folder.Write("dev/sr1", IsoImage("OTHER"));
  fs::create_directories(folder.File("by-label"));
  fs::create_symlink("../dev/sr0", folder.File("by-label/MY\\x20MOVIE\\x2f2"));
  fs::create_symlink(device, folder.File("by-label/zz-stale-link-elsewhere"));
  fs::create_symlink("../dev/missing", folder.File("by-label/DANGLING"));
  fs::create_symlink("../dev/sr9", folder.File("by-label/NOT\\x20HERE"));
  EXPECT_EQ(ReadVolumeLabel(device, folder.File("by-label")), "MY MOVIE/2");
  // The device may be named through a link of its own, as /dev/cdrom is.
  fs::create_symlink("sr0", folder.File("dev/cdrom"));
  EXPECT_EQ(ReadVolumeLabel(folder.File("dev/cdrom"), folder.File("by-label")), "MY MOVIE/2");
  // Without a link the descriptor answers.
  EXPECT_EQ(ReadVolumeLabel(other, folder.File("by-label")), "OTHER");
}

TEST(ReadVolumeLabelTest, DecodesUdevEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"PLAIN", "PLAIN"},       {"A\\x20B", "A B"},
      {"\\x4a\\x4A", "JJ"},     {"\\xc3\\xa1rv", "\xc3\xa1rv"},
      {"BAD\\xZZ", "BAD\\xZZ"}, {"END\\x2", "END\\x2"},
      {"END\\x", "END\\x"},     {"BACK\\SLASH", "BACK\\SLASH"},
  };
  for (const auto& [name, decoded] : cases) EXPECT_EQ(DecodeUdevName(name), decoded) << name;
}

TEST(ReadVolumeLabelTest, WhatIsNotADiscGivesNothingWithoutBlocking) {
  TempFolder folder;
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder.File("folder"));
  ASSERT_TRUE(testing::MakeZeroDevice(folder.File("zero")));
  // In a child with a time limit: a read that blocks fails the test instead of hanging it.
  const std::optional<std::string> outcome = testing::RunInChild(
      [&] {
        std::string found;
        for (const char* name : {"fifo", "folder", "missing", "zero", ""}) {
          const std::string path = *name == '\0' ? "" : folder.File(name);
          if (ReadVolumeLabel(path, folder.File("no-links"))) found += std::string(name) + ";";
        }
        return "done:" + found;
      },
      false, std::chrono::seconds(10));
  EXPECT_EQ(outcome, "done:");
}

#endif

}  // namespace
}  // namespace orv
