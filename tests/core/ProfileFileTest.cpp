#include "core/ProfileFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "core/IniFile.h"
#include "util/Text.h"

namespace orv {
namespace {

using testing::TempFolder;

IniFile Parse(std::string_view text) {
  IniFile ini;
  ini.SetText(text);
  return ini;
}

TEST(ProfileFileTest, ChangesOnlyTheLinesItWrites) {
  TempFolder folder;
  const std::string path = folder.Write(
      "orv.ini",
      "; kept\r\n[Main]\r\nA=1\r\n\r\n[Files]\r\nitem1=old\r\nX=y\r\n\r\n[Font]\r\nF=1\r\n");
  ProfileFile file(path);
  file.WriteString("FILES", "Item1", "new");
  file.WriteString("Files", "Item2", "second");
  file.WriteString("Parameters", "Item1", "-vo x11");
  file.WriteString("Parameters", "Item2", "");
  ASSERT_EQ(file.Save(), 0);
  EXPECT_EQ(TempFolder::Read(path),
            "; kept\r\n[Main]\r\nA=1\r\n\r\n[Files]\r\nItem1=new\r\nX=y\r\nItem2=second\r\n\r\n"
            "[Font]\r\nF=1\r\n\r\n[Parameters]\r\nItem1=-vo x11\r\nItem2=\r\n");
}

TEST(ProfileFileTest, StartsAMissingFileAndReportsAnUnwritableOne) {
  TempFolder folder;
  ProfileFile fresh(folder.File("new.ini"));
  fresh.WriteString("S", "k", "v");
  ASSERT_EQ(fresh.Save(), 0);
  EXPECT_EQ(TempFolder::Read(folder.File("new.ini")), "[S]\r\nk=v\r\n");

  const std::string blocker = folder.Write("blocker", "");
  ProfileFile blocked(blocker + "/orv.ini");
  blocked.WriteString("S", "k", "v");
  EXPECT_NE(blocked.Save(), 0);
}

// A value, key or section name with a line break in it would add lines of its own to the
// file; such a write is refused and the file keeps what it had.
TEST(ProfileFileTest, AWriteHoldingALineBreakIsRefusedAndChangesNothing) {
  const std::string before =
      "; note\r\n[Files]\r\nItem1=/m/old.avi\r\n\r\n[Main]\r\nShutdown=0\r\n";
  const struct {
    std::string_view section, key, value;
  } cases[] = {
      {"Files", "Item1", "x\n[Main]\nShutdown=1"},
      {"Files", "Item1", "x\r[Main]\rShutdown=1"},
      {"Files", "Item1", "x\r\n[Main]\r\nShutdown=1"},
      {"Files", "Item2", "/m/a.avi\n"},
      {"Files", "Item\n2", "x"},
      {"Files", "\rItem2", "x"},
      {"Files]\r\n[Main", "Shutdown", "1"},
      {"Subtitles\n", "Item1", "x"},
      {"Subtitles", "Item1", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "|" + std::string(c.key) + "|" + std::string(c.value));
    ProfileFile file("unused.ini", before);
    EXPECT_FALSE(file.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(file.Text(), before);
  }
  ProfileFile file("unused.ini", before);
  EXPECT_TRUE(file.WriteString("Files", "Item1", "/m/tab\there.avi"));
  EXPECT_EQ(Parse(file.Text()).Value("Files", "Item1"), "/m/tab\there.avi");
}

// The history lists are written by this class and read back by the INI store, so a line is a
// section header or a key line to both of them or to neither: in a hand-edited file a list
// lands where the next start reads it, and a key taken out is gone for the reader.
TEST(ProfileFileTest, FindsSectionsAndKeysWhereTheIniStoreReadsThem) {
  const char* files[] = {
      " [FileHistory] \r\nItem1=padded header\r\n",
      " [FileHistory] \r\nItem1=padded header\r\n[FileHistory]\r\nItem1=old\r\n",
      "[ FileHistory ]\r\nItem1=padded name\r\n",
      "\t[FileHistory]\r\n[Main]\r\nA=1\r\n",
      "[FileHistory] \r\nItem1=x\r\n[FileHistory]x\r\n",
      ";[FileHistory]\r\nItem1=comment\r\n",
      "[Main]\r\n [FileHistory]\r\nItem1=in Main\r\n",
      "[FileHistory]\r\n Item1=blank before\r\nItem1 =blank after\r\n;Item1=comment\r\n",
      "[fileHISTORY]\r\nITEM1=old\r\nItem11 =kept\r\nItem11=gone\r\n",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    ProfileFile file("unused.ini", text);
    file.WriteString("FileHistory", "Item1", "new");
    file.WriteString("FileHistory", "Item2", "two");
    file.DeleteKey("FileHistory", "Item11");
    const IniFile read = Parse(file.Text());
    EXPECT_EQ(read.Value("FileHistory", "Item1"), "new");
    EXPECT_EQ(read.Value("FileHistory", "Item2"), "two");
    EXPECT_EQ(read.Value("FileHistory", "Item11"), std::nullopt);
    // Whatever else the file held reads as before.
    const IniFile original = Parse(text);
    for (const std::string& section : original.ReadSections()) {
      if (EqualsIgnoringCase(section, "FileHistory")) continue;
      for (const std::string& key : original.ReadSection(section)) {
        EXPECT_EQ(read.Value(section, key), original.Value(section, key)) << section << key;
      }
    }
  }
}

}  // namespace
}  // namespace orv
