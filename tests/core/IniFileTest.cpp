#include "IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

IniFile Parse(std::string_view text) {
  IniFile ini;
  ini.SetText(text);
  return ini;
}

TEST(IniFileTest, ReadingKeepsSectionsAndLinesAsTheyStand) {
  const IniFile ini = Parse(
      "stray=1\r\n; comment\r\n[Main]\r\nVolume = 100\r\nVolume=7\nvolume=8\r\n\r\n"
      "[ Spaced ]\rkey=a=b\r\n[main]\r\nVolume=9\r\n[]\r\nx=1\r\n[\r\n[a]b\r\n");
  EXPECT_THAT(ini.ReadSections(), ElementsAre("Main", " Spaced ", "main", ""));
  EXPECT_EQ(ini.Value("MAIN", "VOLUME"), "7");  // first section, first key wins
  EXPECT_EQ(ini.Value("Main", "Volume "), " 100");
  EXPECT_EQ(ini.Value(" Spaced ", "key"), "a=b");
  EXPECT_EQ(ini.Value("Spaced", "key"), std::nullopt);
  EXPECT_EQ(ini.Value("", "x"), "1");
  EXPECT_THAT(ini.ReadSection(""), ElementsAre("x", "", ""));  // "[" and "[a]b" are lines
  EXPECT_EQ(ini.Value("Main", "stray"), std::nullopt);
}

TEST(IniFileTest, TypedReadsFallBackToTheDefault) {
  const IniFile ini =
      Parse("[S]\nempty=\nhex=0x20\ndollar=$20\nword=true\nnum=2\nneg=-5\nfloat=1.6\ncomma=2,5\n");
  EXPECT_EQ(ini.ReadString("S", "empty", "d"), "");
  EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 32);
  EXPECT_EQ(ini.ReadInteger("S", "dollar", 0), 32);
  EXPECT_EQ(ini.ReadInteger("S", "empty", 4), 4);
  EXPECT_EQ(ini.ReadInteger("S", "neg", 0), -5);
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));
  EXPECT_TRUE(ini.ReadBool("S", "num", false));
  EXPECT_TRUE(ini.ReadBool("S", "neg", false));
  EXPECT_EQ(ini.ReadFloat("S", "float", 0), 1.6);
  EXPECT_EQ(ini.ReadFloat("S", "comma", 3), 3);
}

TEST(IniFileTest, WritingReplacesInPlaceAndAppendsWhatIsMissing) {
  IniFile ini = Parse("[A]\nx=1\nplain line\ny=2\n[B]\nz=3\n");
  ini.WriteString("a", "Y", "20");
  ini.WriteInteger("A", "w", -4);
  ini.WriteBool("C", "on", true);
  ini.WriteFloat("C", "scale", 2.6);
  EXPECT_EQ(ini.Text(),
            "[A]\r\nx=1\r\nplain line\r\nY=20\r\nw=-4\r\n\r\n"
            "[B]\r\nz=3\r\n\r\n"
            "[C]\r\non=1\r\nscale=2.6\r\n\r\n");
  ini.EraseSection("b");
  EXPECT_THAT(ini.ReadSections(), ElementsAre("A", "C"));
  EXPECT_THAT(ini.ReadSection("A"), ElementsAre("x", "", "Y", "w"));
  EXPECT_FALSE(ini.SectionExists("B"));
}

TEST(IniFileTest, CopyingTheSavedFormGivesTheSameStore) {
  const IniFile source = Parse("[A]\r\nk=v\r\n[B]\r\n");
  IniFile copy = Parse("[Old]\r\nq=1\r\n");
  copy.SetText(source.Text());
  EXPECT_EQ(copy.Text(), source.Text());
  EXPECT_EQ(copy.Text(), "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n");
}

TEST(IniFileTest, SurvivesHostileFiles) {
  TempFolder folder;
  std::string garbage;
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  const std::string cases[] = {
      garbage,
      "[Main]\r\n" + std::string(10 * 1024 * 1024, 'x') + "\r\nVolume=5\r\n",
      std::string("[Main]\r\nA=\0\0\r\nVolume=5\r\n[\0]\r\n", 29),
  };
  for (const std::string& bytes : cases) {
    IniFile ini(folder.Write("orv.ini", bytes));
    ini.WriteString("Main", "Volume", "6");
    EXPECT_EQ(ini.UpdateFile(), 0);
    EXPECT_EQ(IniFile(ini.FileName()).Value("Main", "Volume"), "6");
  }
  IniFile folder_as_file(folder.Path());
  EXPECT_TRUE(folder_as_file.ReadSections().empty());
  EXPECT_NE(folder_as_file.UpdateFile(), 0);
}

}  // namespace
}  // namespace orv
