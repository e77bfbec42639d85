#include "ProfileFile.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;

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

}  // namespace
}  // namespace orv
