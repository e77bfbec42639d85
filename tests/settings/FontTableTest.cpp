/*
 * Runs the font table functions over one fixed list, so the result does not hang on the fonts
 * installed. FontNames and SortedUniqueNames are checked for which names stay and in what order,
 * FontFileIn for how a listed name and a fonts folder become a path. The two tests share kFonts,
 * where an entry may serve both, so a change to it can shift the expectations of either.
 */
#include "settings/FontTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;

// As the registry's Fonts key holds them: bare names in the fonts folder, full paths, other
// kinds of font beside TrueType.
const std::vector<FontEntry> kFonts = {
    {"Tahoma (TrueType)", "TAHOMA.TTC"},
    {"Arial (TrueType)", "ARIAL.TTF"},
    {"Courier 10,12,15", "COUR.FON"},
    {"My Sub (TrueType)", "D:\\MyFonts\\Sub.TTF"},
    {"arial bold (TrueType)", "arialbd.ttf"},
    {"Drive Relative", "E:Odd.ttf"},
    {"No Extension", "FONTFILE"},
    {"Fake Ttf", "font.ttf.fon"},
    {"", "nameless.ttf"},
    {"Arial (TrueType)", "second-copy.ttf"},
};

TEST(FontTableTest, TrueTypeNamesAreSortedWithoutCaseAndListedOnce) {
  // The file's extension decides, not the label: "Drive Relative" lacks "(TrueType)" but its file
  // ends in .ttf, while TAHOMA.TTC and font.ttf.fon are left out.
  EXPECT_THAT(FontNames(kFonts, true), ElementsAre("Arial (TrueType)", "arial bold (TrueType)",
                                                   "Drive Relative", "My Sub (TrueType)"));
  EXPECT_THAT(
      FontNames(kFonts, false),
      ElementsAre("Arial (TrueType)", "arial bold (TrueType)", "Courier 10,12,15", "Drive Relative",
                  "Fake Ttf", "My Sub (TrueType)", "No Extension", "Tahoma (TrueType)"));
  EXPECT_THAT(FontNames({}, true), ElementsAre());
  // Names that differ only in case both stay, the capital first; just the exact repeat of "b"
  // goes. "_x" leads because an underscore sorts below the lower-case letters, though above the
  // capitals.
  EXPECT_THAT(SortedUniqueNames({"b", "B", "a", "b", "_x", "A"}),
              ElementsAre("_x", "A", "a", "B", "b"));
}

TEST(FontTableTest, AFontsFileIsLowerCasedAndABareNameLiesInTheFontsFolder) {
  struct Case {
    std::string name;
    std::string folder;
    std::string file;
  };
  // "Arial (TrueType)" is listed twice and the first entry's file is expected. The folder keeps
  // its case; only the listed file is lowered.
  const Case cases[] = {
      {"Arial (TrueType)", "C:\\WINDOWS\\Fonts", "C:\\WINDOWS\\Fonts\\arial.ttf"},
      {"Arial (TrueType)", "C:\\WINDOWS\\Fonts\\", "C:\\WINDOWS\\Fonts\\arial.ttf"},
      {"ARIAL (TRUETYPE)", "C:\\WINDOWS\\Fonts", "C:\\WINDOWS\\Fonts\\arial.ttf"},
      {"Arial (TrueType)", "", "arial.ttf"},  // no fonts folder: the bare name
      {"My Sub (TrueType)", "C:\\WINDOWS\\Fonts", "d:\\myfonts\\sub.ttf"},
      {"Drive Relative", "C:\\WINDOWS\\Fonts", "e:odd.ttf"},
      {"Tahoma (TrueType)", "C:\\W", "C:\\W\\tahoma.ttc"},  // not filtered: any listed name
      {"Arial", "C:\\W", ""},
      {"", "C:\\W", ""},  // the empty entry above the list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontFileIn(kFonts, c.name, c.folder), c.file) << c.name << " in " << c.folder;
  }
}

}  // namespace
}  // namespace orv
