/*
 * Checks how command-line arguments turn into a list of media names and a start flag. Each table
 * row gives a path style, a current folder and raw arguments, and one parameterized test passes
 * them to ReadStartArguments and compares both results. A separate test pins the scheme rule of
 * IsAddress on its own.
 */
#include "core/StartArguments.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Strings = std::vector<std::string>;

struct ReadCase {
  const char* name;
  // Decides what a leading slash means: "/m/a.avi" stays a file name under kPosix but is dropped
  // as a switch under kWindows. "/START" is a switch under both.
  PathStyle style;
  // Empty when the folder is not known; a relative name then comes back unchanged, so "a.avi"
  // stays "a.avi".
  const char* folder;
  Strings arguments;
  Strings names;
  // True only for the whole word after one dash or slash, in any letter case. "--start" and
  // "/starts" are dropped without setting it.
  bool start;
  // Asked about drives other than the folder's own. With C:\work as the folder, "D:e.avi" becomes
  // D:\films\e.avi through DriveDFolder, but D:\e.avi when this is null. An empty answer, as for
  // E:, also falls back to the drive's root.
  DriveFolderLookup drive_folder = nullptr;
};

// Drive D: was last in D:\\films.
std::string DriveDFolder(std::string_view drive) { return drive == "D:" ? "D:\\films" : ""; }

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadStartArgumentsTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadStartArgumentsTest, AnchorsTheNamesAndTakesOutTheSwitches) {
  const ReadCase& row = GetParam();
  const StartArguments read =
      ReadStartArguments(row.arguments, row.folder, row.style, row.drive_folder);
  EXPECT_EQ(read.names, row.names);
  EXPECT_EQ(read.start, row.start);
}

// The lambda at the end makes each row's name part of the test's name, so names must be unique and
// hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ReadStartArgumentsTest,
    ::testing::Values(
        ReadCase{"Nothing", PathStyle::kPosix, "/w", {}, {}, false},
        ReadCase{"ARelativeNameCountsFromTheFolder",
                 PathStyle::kPosix,
                 "/home/u/films",
                 {"clip.avi", "-start"},
                 {"/home/u/films/clip.avi"},
                 true},
        ReadCase{"TheStartSwitchInAnyCaseAndPlace",
                 PathStyle::kPosix,
                 "/w",
                 {"/START", "a.avi"},
                 {"/w/a.avi"},
                 true},
        ReadCase{"OtherSwitchesAreTakenOutWithoutStarting",
                 PathStyle::kPosix,
                 "/w",
                 {"-x", "--start", "/starts", "/m/a.avi", "-"},
                 {"/m/a.avi"},
                 false},
        ReadCase{"AbsoluteNamesAndAddressesStay",
                 PathStyle::kPosix,
                 "/w",
                 {"/m/a b.avi", "dvd://1", "http://h/x.avi", "dvdnav://", "mms://h/s"},
                 {"/m/a b.avi", "dvd://1", "http://h/x.avi", "dvdnav://", "mms://h/s"},
                 false},
        ReadCase{"NamesWithLineBreaksTabsAndForeignBytesArriveWhole",
                 PathStyle::kPosix,
                 "/w",
                 {"nl\nx.avi", "t\tb.avi", "\xe9t\xe9.avi", "./-dash.avi"},
                 {"/w/nl\nx.avi", "/w/t\tb.avi", "/w/\xe9t\xe9.avi", "/w/-dash.avi"},
                 false},
        ReadCase{"EmptyArgumentsNameNothing",
                 PathStyle::kPosix,
                 "/w",
                 {"", "a.avi"},
                 {"/w/a.avi"},
                 false},
        ReadCase{"AFolderThatCannotBeToldLeavesNamesAsGiven",
                 PathStyle::kPosix,
                 "",
                 {"a.avi", "-start"},
                 {"a.avi"},
                 true},
        ReadCase{
            "WindowsNames",
            PathStyle::kWindows,
            "C:\\work",
            {"Z:\\media\\b.avi", "b.avi", "\\\\srv\\share\\c.avi", "\\\\?\\D:\\d.avi", "\\top.avi",
             "C:e.avi", "D:e.avi", "dvd://2", "RTSP://h/s", "ftp://h/x"},
            {"Z:\\media\\b.avi", "C:\\work\\b.avi", "\\\\srv\\share\\c.avi", "\\\\?\\D:\\d.avi",
             "C:\\top.avi", "C:\\work\\e.avi", "D:\\e.avi", "dvd://2", "RTSP://h/s", "ftp://h/x"},
            false},
        ReadCase{"AnotherDrivesNameCountsFromTheFolderKeptForIt",
                 PathStyle::kWindows,
                 "C:\\work",
                 {"D:e.avi", "C:e.avi", "E:e.avi"},
                 {"D:\\films\\e.avi", "C:\\work\\e.avi", "E:\\e.avi"},
                 false,
                 DriveDFolder},
        ReadCase{"OnWindowsEverySlashLedArgumentIsASwitch",
                 PathStyle::kWindows,
                 "C:\\work",
                 {"/start", "/m/a.avi", "-x", "a.avi"},
                 {"C:\\work\\a.avi"},
                 true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IsAddressTest, NeedsASchemeOfTwoOrMoreCharacters) {
  for (const char* address : {"dvd://1", "http://h", "rtsp://h/s", "a+b-c.d://x", "tv://"}) {
    EXPECT_TRUE(IsAddress(address)) << address;
  }
  for (const char* name :
       {"C://x", "c://", "://x", "1dvd://x", "my clip://x", "a.avi", "/x://y", "dvd:/1"}) {
    EXPECT_FALSE(IsAddress(name)) << name;
  }
}

}  // namespace
}  // namespace orv
