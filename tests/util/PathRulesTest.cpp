/*
 * Checks path functions that work on text alone, so Windows and POSIX rules are both tested on
 * whichever system runs the tests. The style is passed with each call and decides the delimiters,
 * the roots and whether case counts. The tests go from splitting a path, through making it
 * relative and full again, to anchoring a typed name in the working folder. FullPath tidies the
 * path as text, while AnchoredPath changes as little as it can and leaves the rest to the system.
 */
#include "util/PathRules.h"

#include <gtest/gtest.h>

#include "util/Text.h"

namespace orv {
namespace {

constexpr PathStyle kWin = PathStyle::kWindows;
constexpr PathStyle kPosix = PathStyle::kPosix;

TEST(PathPartsTest, SplitFolderNameAndExtensionInBothStyles) {
  // The folder part keeps its delimiter, so folder and name joined give the path again.
  EXPECT_EQ(FolderPart("C:\\Lists\\a.avi", kWin), "C:\\Lists\\");
  EXPECT_EQ(FileNamePart("C:\\Lists\\a.avi", kWin), "a.avi");
  // Without a backslash the colon ends the folder part, since C:a.avi means a file in the current
  // folder of drive C.
  EXPECT_EQ(FolderPart("C:a.avi", kWin), "C:");
  EXPECT_EQ(FileNamePart("C:a.avi", kWin), "a.avi");
  EXPECT_EQ(FolderPart("/home/u/a.avi", kPosix), "/home/u/");
  EXPECT_EQ(FileNamePart("/home/u/a.avi", kPosix), "a.avi");
  // Backslash and colon are ordinary name characters in POSIX style, so only the slash splits
  // here.
  EXPECT_EQ(FileNamePart("C:\\x/y", kPosix), "y");
  EXPECT_EQ(FileNamePart("plain", kPosix), "plain");
  // The extension starts at the last dot and keeps its case. A dot in a folder's name does not
  // count, as the next case shows.
  EXPECT_EQ(FileExtension("/a.b/c.TAR.GZ", kPosix), ".GZ");
  EXPECT_EQ(FileExtension("/a.b/c", kPosix), "");
  EXPECT_EQ(IncludeTrailingDelimiter("C:\\x", kWin), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingDelimiter("/x/", kPosix), "/x/");
  // Adding a delimiter to an empty path would turn "here" into the root.
  EXPECT_EQ(IncludeTrailingDelimiter("", kPosix), "");
}

TEST(DrivePartTest, NamesTheRootAPathHangsFrom) {
  EXPECT_EQ(DrivePart("C:\\x", kWin), "C:");
  // On a network path the server and share together act as the drive.
  EXPECT_EQ(DrivePart("\\\\srv\\share\\x\\y", kWin), "\\\\srv\\share");
  // With no share given, the whole text is taken as the root.
  EXPECT_EQ(DrivePart("\\\\srv", kWin), "\\\\srv");
  EXPECT_EQ(DrivePart("x\\y", kWin), "");
  EXPECT_EQ(DrivePart("/x", kPosix), "/");
  EXPECT_EQ(DrivePart("x/y", kPosix), "");
}

TEST(RelativeToTest, WritesPathsRelativeToTheFolder) {
  const struct {
    PathStyle style;
    const char* folder;
    const char* path;
    // One ".." is written for each folder that is left: from /home/u/lists/ to /d.avi there are
    // three, giving ../../../d.avi.
    const char* relative;
  } cases[] = {
      {kWin, "C:\\Lists\\", "C:\\Lists\\a.avi", "a.avi"},
      {kWin, "C:\\Lists\\", "C:\\Movies\\b.avi", "..\\Movies\\b.avi"},
      {kWin, "C:\\Lists\\", "C:\\Lists\\Sub\\c.avi", "Sub\\c.avi"},
      {kWin, "C:\\Lists\\", "D:\\d.avi", "D:\\d.avi"},
      {kWin, "c:\\LISTS\\", "C:\\lists\\a.avi", "a.avi"},
      {kWin, "C:\\Lists\\", "http://host/x.avi", "http://host/x.avi"},
      {kWin, "C:\\Lists\\", "dvd://3", "dvd://3"},
      {kWin, "\\\\srv\\share\\l\\", "\\\\srv\\share\\m\\a.avi", "..\\m\\a.avi"},
      {kPosix, "/lists/", "/lists/a.avi", "a.avi"},
      {kPosix, "/lists/", "/movies/b.avi", "../movies/b.avi"},
      {kPosix, "/lists/", "/lists/sub/c.avi", "sub/c.avi"},
      {kPosix, "/home/u/lists/", "/d.avi", "../../../d.avi"},
      {kPosix, "/Lists/", "/lists/a.avi", "../lists/a.avi"},
      {kPosix, "/lists/", "http://host/x.avi", "http://host/x.avi"},
      {kPosix, "/lists/", "dvd://3", "dvd://3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RelativeTo(c.folder, c.path, c.style), c.relative) << c.folder << " " << c.path;
  }
}

// An entry is joined to the folder unless it has a root of its own, then "." and ".." are resolved
// as text. An empty entry stays empty and does not become the folder.
TEST(FullPathTest, ResolvesEntriesAgainstTheFolder) {
  const struct {
    PathStyle style;
    const char* folder;
    const char* entry;
    // Repeated delimiters shrink to one, and a Windows result has a backslash where the entry had
    // a slash. A delimiter at the end is kept, as in sub/, but a final "." leaves none: /abs/.
    // gives /abs.
    const char* full;
  } cases[] = {
      {kWin, "C:\\Lists\\", "", ""},
      {kWin, "C:\\Lists\\", "a.avi", "C:\\Lists\\a.avi"},
      {kWin, "C:\\Lists\\", "..\\Movies\\b.avi", "C:\\Movies\\b.avi"},
      {kWin, "C:\\Lists\\", "Sub/./c.avi", "C:\\Lists\\Sub\\c.avi"},
      {kWin, "C:\\Lists\\", "D:\\d.avi", "D:\\d.avi"},
      {kWin, "C:\\Lists\\", "\\top\\e.avi", "C:\\top\\e.avi"},
      {kWin, "C:\\Lists\\", "..\\..\\..\\f.avi", "C:\\f.avi"},
      {kWin, "C:\\Lists\\", "\\\\srv\\share\\g.avi", "\\\\srv\\share\\g.avi"},
      {kPosix, "/lists/", "a.avi", "/lists/a.avi"},
      {kPosix, "/lists/", "../movies/b.avi", "/movies/b.avi"},
      {kPosix, "/lists/", "/abs/./x/../c.avi", "/abs/c.avi"},
      {kPosix, "/lists/", "../../../d.avi", "/d.avi"},
      {kPosix, "/lists/", "sub/", "/lists/sub/"},
      {kPosix, "/lists/", "/", "/"},
      {kPosix, "/lists/", "/abs/e f.avi", "/abs/e f.avi"},
      {kPosix, "/lists/", "/abs/dir/", "/abs/dir/"},
      {kPosix, "/lists/", "/abs//g.avi", "/abs/g.avi"},
      {kPosix, "/lists/", "//h.avi", "/h.avi"},
      {kPosix, "/lists/", "/abs/..", "/"},
      {kPosix, "/lists/", "/abs/.", "/abs"},
      {kPosix, "/lists/", "/abs/.hidden/..i.avi", "/abs/.hidden/..i.avi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullPath(c.folder, c.entry, c.style), c.full) << c.folder << " " << c.entry;
  }
}

// A path stored relative to a folder must lead back to the same file. Paths on another drive or
// share pass through both functions unchanged.
TEST(FullPathTest, UndoesRelativeTo) {
  for (const char* path : {"/lists/a.avi", "/movies/b.avi", "/lists/sub/deep/c.avi", "/d.avi"}) {
    EXPECT_EQ(FullPath("/lists/", RelativeTo("/lists/", path, kPosix), kPosix), path);
  }
  for (const char* path : {"C:\\Lists\\a.avi", "C:\\Movies\\b.avi", "C:\\Lists\\sub\\c.avi",
                           "D:\\d.avi", "\\\\server\\share\\e.avi"}) {
    EXPECT_EQ(FullPath("C:\\Lists\\", RelativeTo("C:\\Lists\\", path, PathStyle::kWindows),
                       PathStyle::kWindows),
              path);
  }
}

// The folders a command prompt keeps after "cd /d C:\elsewhere", "cd /d D:\films" and
// "cd /d E:\"; none for any other drive.
std::string KeptDriveFolder(std::string_view drive) {
  // Deliberately not the C:\work of the cases below: if the kept folder were used for the working
  // folder's own drive, C:b.avi would come out under C:\elsewhere.
  if (EqualsIgnoringCase(drive, "C:")) return "C:\\elsewhere";
  if (EqualsIgnoringCase(drive, "D:")) return "D:\\films";
  // A kept folder that is a root already ends in a delimiter, and joining must not add a second
  // one.
  if (EqualsIgnoringCase(drive, "E:")) return "E:\\";
  // An empty answer sends the caller to the drive's root, so F:b.avi becomes F:\b.avi.
  return {};
}

// The working folder as the system reports it: no trailing delimiter but at a root.
TEST(AnchoredPathTest, ReadsANameAsTheSystemWouldInTheFolder) {
  // Cases without a lookup leave it null, and a name relative to another drive then starts at that
  // drive's root: D:b.avi gives D:\b.avi, but D:\films\b.avi with the lookup.
  const struct {
    PathStyle style;
    // Unlike in the tests above, the folder has no trailing delimiter, so one is added except
    // after a root. An empty folder leaves the name as it is.
    const char* folder;
    // Only "." steps at the front are dropped, so .//./x.avi becomes x.avi. Once anchored, a name
    // such as --version can no longer be taken for an option.
    const char* name;
    const char* anchored;
    DriveFolderLookup drive_folder = nullptr;
  } cases[] = {
      {kPosix, "/home/u", "clip.avi", "/home/u/clip.avi"},
      {kPosix, "/home/u", "a b/c.avi", "/home/u/a b/c.avi"},
      {kPosix, "/", "clip.avi", "/clip.avi"},
      {kPosix, "/home/u", "/m/clip.avi", "/m/clip.avi"},
      // ".." stays for the system: behind a link it is not the lexical parent.
      {kPosix, "/home/u", "../clip.avi", "/home/u/../clip.avi"},
      {kPosix, "/home/u", "./--version", "/home/u/--version"},
      {kPosix, "/home/u", ".//./x.avi", "/home/u/x.avi"},
      {kPosix, "/home/u", ".hidden.avi", "/home/u/.hidden.avi"},
      {kPosix, "/home/u", "..avi", "/home/u/..avi"},
      {kPosix, "/home/u", "C:\\x.avi", "/home/u/C:\\x.avi"},
      {kPosix, "", "clip.avi", "clip.avi"},
      {kPosix, "/home/u", "", ""},
      {kWin, "C:\\work", "clip.avi", "C:\\work\\clip.avi"},
      {kWin, "C:\\", "clip.avi", "C:\\clip.avi"},
      {kWin, "C:\\work", "sub/clip.avi", "C:\\work\\sub/clip.avi"},
      {kWin, "C:\\work", ".\\clip.avi", "C:\\work\\clip.avi"},
      {kWin, "C:\\work", "Z:\\media\\b.avi", "Z:\\media\\b.avi"},
      {kWin, "C:\\work", "z:/media/b.avi", "z:/media/b.avi"},
      {kWin, "C:\\work", "\\\\server\\share\\b.avi", "\\\\server\\share\\b.avi"},
      {kWin, "C:\\work", "//server/share/b.avi", "//server/share/b.avi"},
      {kWin, "C:\\work", "\\\\?\\C:\\long\\b.avi", "\\\\?\\C:\\long\\b.avi"},
      {kWin, "C:\\work", "\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
      // Rooted: on the folder's drive or share.
      {kWin, "C:\\work", "\\top\\b.avi", "C:\\top\\b.avi"},
      {kWin, "C:\\work", "/top/b.avi", "C:/top/b.avi"},
      {kWin, "\\\\server\\share\\dir", "\\top\\b.avi", "\\\\server\\share\\top\\b.avi"},
      {kWin, "\\\\?\\C:\\work", "\\top\\b.avi", "\\\\?\\C:\\top\\b.avi"},
      // Drive-relative: from the folder on its own drive, from the root on another.
      {kWin, "C:\\work", "C:b.avi", "C:\\work\\b.avi"},
      {kWin, "C:\\work", "c:sub\\b.avi", "C:\\work\\sub\\b.avi"},
      {kWin, "\\\\?\\C:\\work", "C:b.avi", "\\\\?\\C:\\work\\b.avi"},
      {kWin, "C:\\work", "D:b.avi", "D:\\b.avi"},
      {kWin, "\\\\server\\share", "D:b.avi", "D:\\b.avi"},
      // Another drive's folder as the system keeps it; the working folder's own drive is read
      // from the working folder, whatever else is kept for it.
      {kWin, "C:\\work", "D:b.avi", "D:\\films\\b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "d:sub\\b.avi", "D:\\films\\sub\\b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "E:b.avi", "E:\\b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "F:b.avi", "F:\\b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "C:b.avi", "C:\\work\\b.avi", KeptDriveFolder},
      {kWin, "\\\\server\\share", "D:b.avi", "D:\\films\\b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "Z:\\media\\b.avi", "Z:\\media\\b.avi", KeptDriveFolder},
      {kPosix, "/home/u", "D:b.avi", "/home/u/D:b.avi", KeptDriveFolder},
      {kWin, "C:\\work", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnchoredPath(c.folder, c.name, c.style, c.drive_folder), c.anchored)
        << c.folder << " " << c.name;
  }
}

}  // namespace
}  // namespace orv
