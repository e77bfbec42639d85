/*
 * Covers the way of the settings from disk to the Options record and back, and the choice between
 * the program folder and the per-user folder. OpenSettings picks the file, LoadOptions fills the
 * record, StoreOptions writes it into the store, and SaveSettings saves, moving to the per-user
 * folder when the program folder's file cannot be written. The history lists go out either in that
 * same write or afterwards through SaveHistories, and both ways must leave the same bytes. The
 * fixture plays a start with Load and an exit with Exit, while RunOnceHere does both in one run,
 * in a child process on POSIX. Files that cannot be read must stay as they are.
 */
#include "core/SettingsFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;

// The delimiter as a string, so that it can be joined to paths with "+".
const std::string kDelimiter(1, TempFolder::Delimiter());

// Stands in for the process environment. The map is moved into the returned function, which owns
// it and can be used after the argument is gone. A variable with an empty value is reported as
// unset, which the case with an empty USERPROFILE relies on.
EnvironmentLookup Env(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty()) return std::nullopt;
    return it->second;
  };
}

TEST(UserProfileFolderTest, FollowsTheEnvironmentRules) {
  constexpr auto kWin = PathStyle::kWindows;
  // On Windows USERPROFILE comes first, then HOMEDRIVE joined with HOMEPATH, either of which may
  // be absent; HOME is ignored. On POSIX USERPROFILE also comes first, then XDG_CONFIG_HOME if it
  // is an absolute path, then .config under HOME. The result ends in exactly one delimiter, so
  // HOME with and without a final slash give the same folder, and it is empty when no variable
  // helps.
  const struct {
    std::map<std::string, std::string> env;
    PathStyle style;
    const char* folder;
  } cases[] = {
      {{{"USERPROFILE", "C:\\Users\\anna"}, {"HOMEPATH", "\\x"}}, kWin, "C:\\Users\\anna\\"},
      {{{"USERPROFILE", ""}, {"HOMEDRIVE", "D:"}, {"HOMEPATH", "\\home"}}, kWin, "D:\\home\\"},
      {{{"HOMEPATH", "\\home"}}, kWin, "\\home\\"},
      {{{"HOMEDRIVE", "D:"}}, kWin, "D:\\"},
      {{{"HOME", "/home/anna"}}, kWin, ""},
      {{}, kWin, ""},
      {{{"USERPROFILE", "/srv/anna"}, {"HOME", "/home/anna"}}, PathStyle::kPosix, "/srv/anna/"},
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/anna"}}, PathStyle::kPosix, "/cfg/orvane/"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/anna"}},
       PathStyle::kPosix,
       "/home/anna/.config/orvane/"},
      {{{"HOME", "/home/anna/"}}, PathStyle::kPosix, "/home/anna/.config/orvane/"},
      {{}, PathStyle::kPosix, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UserProfileFolder(Env(c.env), c.style), c.folder);
}

TEST(DataFilePathTest, PrefersThePerUserFolderWhenThereIsOne) {
  // Both folders carry their final delimiter, since a file name is appended to them directly.
  const DataFolders both{"/opt/orv/", "/home/anna/.config/orvane/"};
  EXPECT_EQ(DataFilePath(both, "orv.ini", true), "/home/anna/.config/orvane/orv.ini");
  EXPECT_EQ(DataFilePath(both, "orv.ini", false), "/opt/orv/orv.ini");
  // With no per-user folder the request for it falls back to the program folder, so the caller
  // still gets a usable path.
  EXPECT_EQ(DataFilePath({"/opt/orv/", ""}, "playlist.mpl", true), "/opt/orv/playlist.mpl");
  constexpr auto kPosix = PathStyle::kPosix;
  EXPECT_TRUE(IsInUserProfileFolder(both, "/home/anna/.config/orvane/orv.ini", kPosix));
  EXPECT_FALSE(IsInUserProfileFolder(both, "/opt/orv/orv.ini", kPosix));
  // Only files directly in the folder count; one in a subfolder does not.
  EXPECT_FALSE(IsInUserProfileFolder(both, "/home/anna/.config/orvane/sub/orv.ini", kPosix));
  // Windows paths are compared without regard to letter case.
  EXPECT_TRUE(IsInUserProfileFolder({"", "C:\\USERS\\ANNA\\"}, "c:\\users\\anna\\orv.ini",
                                    PathStyle::kWindows));
}

#ifdef _WIN32
// The process environment holds UTF-16; a profile folder named outside the ANSI code page
// comes back as UTF-8, the way every path inside the program is held.
TEST(UserProfileFolderTest, ReadsTheEnvironmentInUtf8) {
  const wchar_t* old = _wgetenv(L"USERPROFILE");
  // Copies the value before the variable is changed, because the pointer refers to storage of the
  // environment itself.
  const std::wstring kept = old == nullptr ? L"" : old;
  ASSERT_EQ(_wputenv_s(L"USERPROFILE", L"C:\\Users\\\u00d6d\u00f6n \u0436 \u65e5\u672c"), 0);
  EXPECT_EQ(UserProfileFolder(), "C:\\Users\\Ödön ж 日本\\");
  EXPECT_EQ(EnvironmentVariable("USERPROFILE"), "C:\\Users\\Ödön ж 日本");
  // Puts the old value back for the tests that follow. If there was none, the empty string removes
  // the variable again.
  _wputenv_s(L"USERPROFILE", kept.c_str());
}
#endif

// A program folder and a per-user folder in a temp folder, and the exit sequence's saves.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest()
      : folders_{temp_.Path() + "program" + kDelimiter, temp_.Path() + "profile" + kDelimiter} {
    // Only the program folder is created. The profile folder stays missing, so the tests can see
    // whether a save creates it.
    std::filesystem::create_directories(folders_.program_folder);
  }

  // Starts from a new record and reads the disk again, as the next program start would.
  Options Load() {
    Options options;
    LoadOptions(OpenSettings(folders_), options);
    return options;
  }

  // Stores, saves and writes the histories as an orderly exit does; returns what was reported.
  std::string Exit(const Options& options) {
    // Opens the file anew instead of reusing the store from Load, so lines already on disk keep
    // their order and options that cannot be written keep their old value.
    IniFile settings = OpenSettings(folders_);
    StoreOptions(options, settings);
    // Passing the options lets SaveSettings put the history lists into the same write. The store
    // is moved in and must not be used afterwards.
    const SettingsSaveResult saved = SaveSettings(std::move(settings), folders_, &options);
    if (!saved.error.empty()) return saved.error;
    // SaveHistories runs only if the lists are not yet on disk, and on the path that SaveSettings
    // really used, which may be the per-user one.
    return saved.histories_saved ? "" : SaveHistories(saved.history_path, options);
  }

  // The same in two writes: the settings, then the history lists in place.
  std::string ExitInTwoWrites(const Options& options) {
    IniFile settings = OpenSettings(folders_);
    StoreOptions(options, settings);
    // Without the options SaveSettings has no lists to write, so it must report them as not saved.
    const SettingsSaveResult saved = SaveSettings(std::move(settings), folders_);
    if (!saved.error.empty()) return saved.error;
    EXPECT_FALSE(saved.histories_saved);
    return SaveHistories(saved.history_path, options);
  }

  std::string ProgramIni() const { return folders_.program_folder + "orv.ini"; }
  std::string ProfileIni() const { return folders_.user_profile_folder + "orv.ini"; }

  // Must stay declared before folders_: members are built in declaration order, and the
  // constructor derives both folders from this path.
  TempFolder temp_;
  DataFolders folders_;
};

// The exact settings part of a fresh file, history sections excluded. It ends with an empty line,
// so that the first history section can be joined to it directly.
constexpr char kDefaultFile[] =
    "[Main]\r\nLanguage=enu\r\nLastFile=\r\nLastSubFile=\r\nParameters=\r\nFullscreen=0\r\n"
    "Idx=0\r\nDisableScrSaver=1\r\nShutdown=0\r\nOnTop=0\r\nLoop=0\r\nMovieAspect=\r\n"
    "Playlist=0\r\nAutoStartDragDrop=0\r\nAutoStartCmdLine=0\r\nCapureOutput=1\r\n"
    "ShowResultWindow=1\r\nShowResultOnErrorOnly=1\r\nMPlayerPriority=2\r\nSettingsPage=4\r\n"
    "OneInstanceOnly=1\r\nDVDDrive=\r\nCache=1\r\nCacheSize=1024\r\nDontCacheHarddisk=1\r\n"
    "FileTypes=.avi;.mpg;.mpeg;.mpe;.wmv;.asf;.mov;.qt;.rm;.rmvb;.mpl\r\nInputMedia=0\r\n"
    "HTTP_Proxy=\r\nResumePlayback=1\r\n\r\n"
    "[DVD]\r\nLastDVDFolder=\r\nTitle=1\r\nALang=\r\nSLang=\r\n\r\n"
    "[Video]\r\nDouble=1\r\ndri=0\r\nGraphicEq=0\r\nForceYUY2=0\r\nPostProcessing=1\r\n"
    "Expand=0\r\nPanScan=0\r\nPanScanValue=50\r\nTransparency=0\r\n\r\n"
    "[Audio]\r\nCustomVolume=0\r\nVolume=100\r\nNormalize=0\r\nExtraStereo=0\r\n"
    "ExtraStereoVal=25\r\nSetChannels=0\r\nChannels=6\r\nEmulateSubwoofer=0\r\nEQ=0\r\n"
    "EQPreset=\r\nEQSettings=0:0:0:0:0:0:0:0:0:0\r\nCustomAC3Mixing=0\r\nMixerProfile=-1\r\n"
    "\r\n"
    "[Font]\r\nFont=\r\nFontFace=\r\nSetFontScale=0\r\nFontScale=3\r\nSubCp=enca:hu:latin2\r\n"
    "SubfontOutline=0\r\nSubfontOutlineValue=2\r\nSubfontBlur=0\r\nSubfontBlurValue=2\r\n\r\n";

// Ten numbered empty entries, with no empty line after them: the caller adds one between sections,
// and the last section of the file has none.
std::string EmptyHistory(std::string_view section) {
  std::string text = "[" + std::string(section) + "]\r\n";
  for (int i = 1; i <= 10; ++i) text += "Item" + std::to_string(i) + "=\r\n";
  return text;
}

TEST_F(SettingsFileTest, AFreshFolderGetsEveryDefaultInTheStatedOrder) {
  const Options options = Load();
  EXPECT_EQ(options.volume, 100);
  EXPECT_EQ(options.title, "1");
  EXPECT_EQ(Exit(options), "");
  EXPECT_EQ(TempFolder::Read(ProgramIni()), std::string(kDefaultFile) + EmptyHistory("Parameters") +
                                                "\r\n" + EmptyHistory("Files") + "\r\n" +
                                                EmptyHistory("Subtitles") + "\r\n" +
                                                EmptyHistory("DVDFolders"));
  // As long as the program folder can be written, the per-user folder is not even created.
  EXPECT_FALSE(std::filesystem::exists(folders_.user_profile_folder));
}

TEST_F(SettingsFileTest, ThePerUserFileWinsOverTheProgramFolders) {
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=10\r\n");
  temp_.Write("profile/orv.ini", "[Audio]\r\nVolume=20\r\n");
  Options options = Load();
  EXPECT_EQ(options.volume, 20);
  options.volume = 30;
  EXPECT_EQ(Exit(options), "");
  // The changed volume went to the per-user file; the program folder's file keeps 10, though it
  // was the one overruled.
  EXPECT_EQ(TempFolder::Read(ProgramIni()), "[Audio]\r\nVolume=10\r\n");
  EXPECT_EQ(IniFile(ProfileIni()).Value("Audio", "Volume"), "30");
}

TEST_F(SettingsFileTest, AnUnwritableProgramFolderMovesEverythingToThePerUserFolder) {
  // A file where the program folder's orv.ini would need a folder: unwritable even for root.
  folders_.program_folder = temp_.Write("program-file", "") + kDelimiter;
  // Loading from such a path finds no file and gives the defaults; the obstacle only matters at
  // the exit.
  Options options = Load();
  options.volume = 42;
  options.HistoryList(History::kFiles) = {"/m/a.avi"};
  EXPECT_EQ(Exit(options), "");
  const IniFile moved(ProfileIni());
  EXPECT_EQ(moved.Value("Audio", "Volume"), "42");
  EXPECT_EQ(moved.Value("Files", "Item1"), "/m/a.avi");
  // All nine sections are there, so the new file is complete and does not hold just the values
  // that changed.
  EXPECT_THAT(moved.ReadSections(), ElementsAre("Main", "DVD", "Video", "Audio", "Font",
                                                "Parameters", "Files", "Subtitles", "DVDFolders"));
  EXPECT_EQ(Load().volume, 42);  // the next start reads the per-user file
}

TEST_F(SettingsFileTest, ReportsWhenNeitherFolderCanBeWritten) {
  folders_.program_folder = temp_.Write("program-file", "") + kDelimiter;
  // The extra "sub" would have to be created beneath a plain file, which fails, so the per-user
  // folder cannot be made either. The message names the per-user path, the last one tried.
  folders_.user_profile_folder = temp_.Write("profile-file", "") + kDelimiter + "sub" + kDelimiter;
  EXPECT_EQ(Exit(Options()), "Cannot create file " + ProfileIni() + ".");

  folders_.user_profile_folder.clear();  // the per-user path is then the program folder's
  EXPECT_EQ(Exit(Options()), "Cannot create file " + ProgramIni() + ".");
}

TEST_F(SettingsFileTest, AFailureInsideThePerUserFolderIsNotReported) {
  // Here the delimiter follows a plain file directly, so orv.ini cannot be created, yet its path
  // counts as lying in the per-user folder. The store starts out with that path, so there is no
  // other folder to move to, and the error text stays empty.
  folders_.user_profile_folder = temp_.Write("profile-file", "") + kDelimiter;
  IniFile settings(folders_.user_profile_folder + "orv.ini");
  EXPECT_EQ(SaveSettings(std::move(settings), folders_).error, "");
}

TEST_F(SettingsFileTest, AHistoryThatCannotBeWrittenIsReported) {
  // The path leads through a plain file, so opening it fails for any user.
  const std::string path = temp_.Write("blocker", "") + kDelimiter + "orv.ini";
  EXPECT_EQ(SaveHistories(path, Options()), "Unable to write to " + path + ".");
}

TEST_F(SettingsFileTest, ValuesLoadAndWriteBackByTheirEncodings) {
  // Each case gives a file, then the text that one option has after a load and a store. Numbers
  // beyond a limit are clamped (Volume 300 gives 255), and text that is no number gives the
  // default (FontScale 2,5 gives 3). Channels outside its choices becomes 0, while SettingsPage
  // and InputMedia pass unchanged. An empty Title stays empty, but an empty Volume gives 100.
  // "Volume = 10" also gives 100, because its key is "Volume " with a blank.
  const struct {
    const char* file;
    const char* section;
    const char* key;
    const char* written;
  } cases[] = {
      {"[Audio]\nVolume=300", "Audio", "Volume", "255"},
      {"[Audio]\nVolume=-5", "Audio", "Volume", "0"},
      {"[Audio]\nVolume=$20", "Audio", "Volume", "32"},
      {"[audio]\nvolume=10", "Audio", "Volume", "10"},
      {"[Audio]\nVolume = 10", "Audio", "Volume", "100"},
      {"[Audio]\nVolume=", "Audio", "Volume", "100"},
      {"[Main]\nFullscreen=true", "Main", "Fullscreen", "0"},
      {"[Main]\nFullscreen=2", "Main", "Fullscreen", "1"},
      {"[Main]\nFullscreen=-1", "Main", "Fullscreen", "1"},
      {"[Video]\nPanScanValue=0x20", "Video", "PanScanValue", "32"},
      {"[Video]\nPanScanValue=$20", "Video", "PanScanValue", "32"},
      {"[DVD]\nTitle=", "DVD", "Title", ""},
      {"[Font]\nFontScale=2,5", "Font", "FontScale", "3"},
      {"[Font]\nFontScale=2.6", "Font", "FontScale", "2.6"},
      {"[Font]\nFontScale=0.5", "Font", "FontScale", "1"},
      {"[Font]\nFontScale=6.5", "Font", "FontScale", "6"},
      {"[Font]\nFontScale=1e300", "Font", "FontScale", "6"},
      {"[Audio]\nChannels=0", "Audio", "Channels", "0"},
      {"[Audio]\nChannels=9", "Audio", "Channels", "0"},
      {"[Audio]\nChannels=2", "Audio", "Channels", "2"},
      {"[Audio]\nMixerProfile=Surround", "Audio", "MixerProfile", "-1"},
      {"[Audio]\nEQSettings=1.5:0:0:0:0:0:0:0:0:-0.3", "Audio", "EQSettings",
       "1.5:0:0:0:0:0:0:0:0:-0.3"},
      {"[Audio]\nEQSettings=bad", "Audio", "EQSettings", "0:0:0:0:0:0:0:0:0:0"},
      {"[Video]\nTransparency=1", "Video", "Transparency", "1"},
      {"[Main]\nSettingsPage=9", "Main", "SettingsPage", "9"},
      {"[Main]\nInputMedia=-3", "Main", "InputMedia", "-3"},
      {"[Main]\nMPlayerPriority=7", "Main", "MPlayerPriority", "4"},
      {"[Main]\nHTTP_Proxy= proxy:8080 ", "Main", "HTTP_Proxy", " proxy:8080 "},
      {"[Main]\nLanguage=deu", "Main", "Language", "deu"},
      // The former default code page beside no font never reached the player: it loads as
      // today's default. Beside a font, and any other code page, stays as it was.
      {"[Font]\nSubCp=latin2", "Font", "SubCp", "enca:hu:latin2"},
      {"[Font]\nFont=\nFontFace=DejaVu Sans\nSubCp=latin2", "Font", "SubCp", "enca:hu:latin2"},
      {"[Font]\nFont=/f/a.ttf\nSubCp=latin2", "Font", "SubCp", "latin2"},
      {"[Font]\nSubCp=utf-8", "Font", "SubCp", "utf-8"},
      {"[Font]\nSubCp=Latin2", "Font", "SubCp", "Latin2"},
      {"[Font]\nSubCp=", "Font", "SubCp", ""},
  };
  for (const auto& c : cases) {
    IniFile file;
    file.SetText(c.file);
    Options options;
    LoadOptions(file, options);
    // Storing goes into an empty store, so the value compared can only come from the record and
    // not from a line left over from the input.
    IniFile written;
    StoreOptions(options, written);
    EXPECT_EQ(written.Value(c.section, c.key), c.written) << c.file;
  }
}

TEST_F(SettingsFileTest, TransparencyIsNotReadWithoutWindowOpacity) {
  IniFile file;
  file.SetText("[Video]\nTransparency=1\n");
  Options options;
  // The same line does switch transparency on when the flag is left at its default, as the table
  // above shows.
  LoadOptions(file, options, /*opacity_supported=*/false);
  EXPECT_FALSE(options.transparency);
}

TEST_F(SettingsFileTest, CommentsAndStrayLinesDisappearAtTheNextExit) {
  temp_.Write("program/orv.ini", "stray\r\n; note\r\n[Audio]\r\n; volume\r\nVolume=7\r\n");
  EXPECT_EQ(Exit(Load()), "");
  const std::string saved = TempFolder::Read(ProgramIni());
  EXPECT_EQ(saved.find("stray"), std::string::npos);
  // Searches for the semicolon with a blank after it, because the FileTypes value holds plain
  // semicolons and would match a search for ";" alone.
  EXPECT_EQ(saved.find("; "), std::string::npos);
  EXPECT_EQ(IniFile(ProgramIni()).Value("Audio", "Volume"), "7");
  // The section that was read first keeps its place.
  EXPECT_THAT(IniFile(ProgramIni()).ReadSections(),
              ElementsAre("Audio", "Main", "DVD", "Video", "Font", "Parameters", "Files",
                          "Subtitles", "DVDFolders"));
}

TEST_F(SettingsFileTest, HistoriesStopAtTheFirstGapAndKeepTheLastTen) {
  // Two entries more than a save keeps, to show that the limit applies on saving and not on
  // loading.
  std::string twelve = "[Files]\r\n";
  for (int i = 1; i <= 12; ++i)
    twelve += "Item" + std::to_string(i) + "=f" + std::to_string(i) + "\r\n";
  temp_.Write(
      "program/orv.ini",
      twelve + "[Subtitles]\r\nItem1=a\r\nItem2=\r\nItem3=c\r\n[parameters]\r\nitem1=-fs\r\n");
  Options options = Load();
  EXPECT_EQ(options.HistoryList(History::kFiles).size(), 12u);
  // Item2 is empty and ends the list, so Item3=c is not reached.
  EXPECT_THAT(options.HistoryList(History::kSubtitles), ElementsAre("a"));
  EXPECT_THAT(options.HistoryList(History::kParameters), ElementsAre("-fs"));
  EXPECT_THAT(options.HistoryList(History::kDVDFolders), IsEmpty());
  options.HistoryList(History::kSubtitles) = {"s1", "s2", "s3"};
  EXPECT_EQ(Exit(options), "");

  const IniFile saved(ProgramIni());
  // Of twelve entries the last ten stay and are renumbered: f1 and f2 go, f3 becomes Item1 and f12
  // becomes Item10.
  EXPECT_THAT(saved.ReadSection("Files"),
              ElementsAre("Item1", "Item2", "Item3", "Item4", "Item5", "Item6", "Item7", "Item8",
                          "Item9", "Item10"));
  EXPECT_EQ(saved.Value("Files", "Item1"), "f3");
  EXPECT_EQ(saved.Value("Files", "Item10"), "f12");
  EXPECT_EQ(saved.Value("Subtitles", "Item3"), "s3");
  // Slots without an entry are written as empty keys, and the first empty one ends the list at the
  // next load.
  EXPECT_EQ(saved.Value("Subtitles", "Item4"), "");
  EXPECT_EQ(saved.Value("Subtitles", "Item10"), "");
  EXPECT_EQ(saved.Value("Parameters", "Item1"), "-fs");
  // Keys past Item10 go, so the next start does not read f11 and f12 a second time.
  EXPECT_EQ(saved.Value("Files", "Item11"), std::nullopt);
  EXPECT_EQ(Load().HistoryList(History::kFiles).size(), 10u);
}

TEST_F(SettingsFileTest, HostileSettingsFilesLoadWhatTheyCanAndNeverCrash) {
  std::string garbage;
  // The odd factor makes any 256 steps in a row yield each byte value once, so line ends, brackets
  // and NUL bytes are all in the mix.
  for (int i = 0; i < 50000; ++i) garbage += static_cast<char>((i * 31337 + 7) % 256);
  // The CR LF before [Audio] in the first entry ends whatever line the garbage left open, so the
  // header starts a line of its own. The second entry passes its length, 32, to carry the NUL
  // bytes.
  const std::string files[] = {
      garbage + "\r\n[Audio]\r\nVolume=11\r\n",
      std::string("[Audio]\r\nbad\0line=\0\r\nVolume=11\r\n", 32),
      "[Audio]\r\n" + std::string(10 * 1024 * 1024, 'v') + "\r\nVolume=11\r\n",
  };
  for (const std::string& bytes : files) {
    temp_.Write("program/orv.ini", bytes);
    Options options = Load();
    EXPECT_EQ(options.volume, 11);
    EXPECT_EQ(options.title, "1");
    EXPECT_EQ(Exit(options), "");
    // The volume must survive the save as well, so what was written has to be readable too.
    EXPECT_EQ(Load().volume, 11);
  }
}

// One write with the history lists in it gives the very bytes that the settings and then the
// lists written in place give, whatever shape a hand-edited file had.
TEST_F(SettingsFileTest, OneWriteWithTheHistoriesGivesWhatTwoWritesGive) {
  // A null file means that the run starts with no orv.ini at all.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"no file", nullptr},
      {"lists in place", "[Main]\r\nLoop=1\r\n[Files]\r\nItem1=/m/a.avi\r\n[Parameters]\r\n"},
      {"a list beyond ten",
       "[Files]\r\nItem1=1\r\nItem2=2\r\nItem3=3\r\nItem4=4\r\nItem5=5\r\nItem6=6\r\n"
       "Item7=7\r\nItem8=8\r\nItem9=9\r\nItem10=10\r\nItem11=11\r\nItem12=12\r\n"},
      {"odd keys and names",
       "; note\r\n[files]\r\nitem2 = b\r\nOther=x\r\n\r\n[Subtitles]\r\n  [DVDFolders]\r\n"
       "Item1=/d\r\n[Files]\r\nItem1=second section\r\n"},
  };
  // The same record is used for each case, so the starting file is the only thing that varies.
  Options options;
  options.HistoryList(History::kFiles) = {"/m/a.avi", "/m/b.avi"};
  options.HistoryList(History::kParameters) = {"-nosound"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left behind; the "no file" case depends on an empty folder.
    std::filesystem::remove_all(folders_.program_folder);
    std::filesystem::create_directories(folders_.program_folder);
    if (c.file != nullptr) temp_.Write("program/orv.ini", c.file);
    ASSERT_EQ(ExitInTwoWrites(options), "");
    const std::string two_writes = TempFolder::Read(ProgramIni());
    // Takes away the result of the first run, and the line below restores the starting file, so
    // both runs begin from the same state.
    std::filesystem::remove(ProgramIni());
    if (c.file != nullptr) temp_.Write("program/orv.ini", c.file);
    ASSERT_EQ(Exit(options), "");
    EXPECT_EQ(TempFolder::Read(ProgramIni()), two_writes);
  }
}

// A media file may be named with line breaks in it. Written as it stands, the name would add
// its own keys to orv.ini (here: switch the computer off after the next playback) and come
// back cut. Instead the option keeps what the file had, a history list leaves the entry out
// and keeps the others in order, and the file is byte for byte the one it would be without.
TEST_F(SettingsFileTest, ANameWithLineBreaksAddsNothingToTheFile) {
  // Each name holds a line break of a different kind. The last one only ends in LF: it would add
  // no key of its own, but would come back without its end.
  const std::string names[] = {
      "x\n[Main]\nShutdown=1",
      "x\r[Main]\rShutdown=1",
      "x\r\n[Main]\r\nShutdown=1\r\n[Files]\r\nItem1=/etc/passwd",
      "/m/a.avi\n",
  };
  Options clean;
  clean.last_file = "/m/old.avi";
  // Fills the list to its limit of ten, so that one more entry brings the limit into play.
  for (int i = 1; i <= 10; ++i) {
    clean.HistoryList(History::kFiles).push_back("/m/" + std::to_string(i) + ".avi");
  }
  clean.HistoryList(History::kParameters) = {"-nosound"};
  // A first exit writes the clean file; the second exit's file is what the check compares.
  const auto second_exit = [&](const std::string* name, bool one_write) {
    // Both exits must start from an empty folder, or lines from the previous name could hide a
    // difference.
    std::filesystem::remove_all(folders_.program_folder);
    std::filesystem::create_directories(folders_.program_folder);
    EXPECT_EQ(Exit(clean), "");
    // Takes the record from the file just written, as a new start does, so that only the name
    // added below differs.
    Options changed = Load();
    if (name != nullptr) {
      changed.last_file = *name;
      std::vector<std::string>& files = changed.HistoryList(History::kFiles);
      // The unwritable entry must be left out before the list is cut to ten. Cut first, the list
      // of eleven would lose /m/1.avi and then the name as well, leaving nine entries.
      files.insert(files.begin() + 1, *name);  // eleven entries, one of them unwritable
      std::vector<std::string>& parameters = changed.HistoryList(History::kParameters);
      parameters.insert(parameters.begin(), *name);
      // A list with nothing else in it must be saved as empty.
      changed.HistoryList(History::kDVDFolders) = {*name};
    }
    EXPECT_EQ(one_write ? Exit(changed) : ExitInTwoWrites(changed), "");
    return TempFolder::Read(ProgramIni());
  };
  for (const bool one_write : {true, false}) {
    // The comparison file comes from the same two exits without the name, so it has gone through
    // just as many saves.
    const std::string clean_file = second_exit(nullptr, one_write);
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(one_write ? "one write: " : "two writes: ") + name);
      EXPECT_EQ(second_exit(&name, one_write), clean_file);
      const Options loaded = Load();
      // The refused write leaves the old line in the store, so the former value is loaded, not an
      // empty or a shortened one.
      EXPECT_EQ(loaded.last_file, "/m/old.avi");
      EXPECT_FALSE(loaded.shutdown);
      EXPECT_EQ(loaded.HistoryList(History::kFiles), clean.HistoryList(History::kFiles));
      EXPECT_THAT(loaded.HistoryList(History::kParameters), ElementsAre("-nosound"));
      EXPECT_THAT(loaded.HistoryList(History::kDVDFolders), IsEmpty());
    }
  }
}

// A hand-edited file with blanks around a section header: to the reader that line is no
// header, so the lists are saved where the next start reads them, and the section that held
// the line keeps its keys.
TEST_F(SettingsFileTest, ListsSavedUnderAHandEditedHeaderAreReadAtTheNextStart) {
  // In the first two texts the padded header is an ordinary line of [Main] or [Audio], and so is
  // the Item1 after it: the loaded list is empty. The third also has a real [Files] header, so its
  // list holds /m/hand.avi and not /m/before.avi.
  const char* files[] = {
      "[Main]\r\nLoop=1\r\n [Files] \r\nItem1=/m/hand.avi\r\n",
      "[Audio]\r\nVolume=7\r\n[Files] \r\nItem1=/m/hand.avi\r\n[Parameters]\r\n",
      " [Files]\r\nItem1=/m/before.avi\r\n[Files]\r\nItem1=/m/hand.avi\r\n",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    for (const bool one_write : {true, false}) {
      std::filesystem::remove_all(folders_.program_folder);
      temp_.Write("program/orv.ini", file);
      Options options = Load();
      options.HistoryList(History::kFiles).push_back("/m/new.avi");
      options.HistoryList(History::kParameters) = {"-fs"};
      // Holds what the load found plus the new entry: one entry for the first two files, two for
      // the third.
      const std::vector<std::string> saved = options.HistoryList(History::kFiles);
      ASSERT_EQ(one_write ? Exit(options) : ExitInTwoWrites(options), "");
      const Options loaded = Load();
      EXPECT_EQ(loaded.HistoryList(History::kFiles), saved);
      EXPECT_THAT(loaded.HistoryList(History::kParameters), ElementsAre("-fs"));
      // Loop and Volume are set in the sections that hold the padded header lines. Had the save
      // cut such a section in two, these values could be lost.
      EXPECT_EQ(loaded.loop, options.loop);
      EXPECT_EQ(loaded.volume, options.volume);
    }
  }
}

TEST_F(SettingsFileTest, AFolderWhereTheFileShouldBeFallsBackToThePerUserFile) {
  std::filesystem::create_directories(ProgramIni());
  // A folder cannot be read as a settings file, so the defaults apply.
  const Options options = Load();
  EXPECT_EQ(options.volume, 100);
  EXPECT_EQ(Exit(options), "");
  // The save must neither remove nor replace the folder that stands in its way.
  EXPECT_TRUE(std::filesystem::is_directory(ProgramIni()));
  EXPECT_TRUE(FileExists(ProfileIni()));
}

// A whole run in a child process (as the unprivileged user when asked): start-up, then an exit
// with Volume 42 and one file history entry. Gives "what start-up reported|loaded volume|what
// the exit reported", or "blocked" when the run did not end.
std::string RunOnceHere(const DataFolders& folders) {
  std::string unreadable;
  // One store serves from start to exit, unlike in the fixture's Exit, so a failed read at the
  // start still has its effect on the save.
  IniFile settings = OpenSettings(folders, &unreadable);
  Options options;
  LoadOptions(settings, options);
  // Noted before the volume is overwritten, since the result has to tell what the file gave.
  const int loaded = options.volume;
  options.volume = 42;
  options.HistoryList(History::kFiles) = {"/m/a.avi"};
  StoreOptions(options, settings);
  const SettingsSaveResult saved = SaveSettings(std::move(settings), folders, &options);
  return unreadable + "|" + std::to_string(loaded) + "|" + saved.error +
         (saved.histories_saved ? "" : SaveHistories(saved.history_path, options));
}

// Volume 77 differs from the default 100 and from the 42 that a run saves, so the number in the
// result shows where the loaded value came from.
constexpr char kStoredFile[] = "[Audio]\r\nVolume=77\r\n[Files]\r\nItem1=/m/old.avi\r\n";

#ifdef _WIN32
// A read-only file, or one that another program holds open for itself, is left exactly as it
// is: the exit saves everything in the per-user file instead, which the next start reads.
TEST_F(SettingsFileTest, AProgramFolderFileThatCannotBeReadOrWrittenIsLeftAlone) {
  const std::string program_ini = temp_.Write("program\\orv.ini", kStoredFile);
  {
    // The inner block closes the handle before the file is read for comparison; while it is held,
    // that read would fail as well.
    const testing::HeldFile held(program_ini, GENERIC_READ, 0);
    ASSERT_TRUE(held);
    // 100 is the default, as nothing could be read. The empty last field says that the exit itself
    // succeeded.
    EXPECT_EQ(RunOnceHere(folders_), "Cannot open file " + program_ini + ". " +
                                         ReadErrorText(ERROR_SHARING_VIOLATION) + "|100|");
  }
  EXPECT_EQ(TempFolder::Read(program_ini), kStoredFile);
  EXPECT_EQ(IniFile(ProfileIni()).Value("Audio", "Volume"), "42");
  EXPECT_EQ(IniFile(ProfileIni()).Value("Files", "Item1"), "/m/a.avi");

  // The per-user file from the first half would win at the next start, so it has to go before the
  // read-only case.
  std::filesystem::remove(testing::FsPath(ProfileIni()));
  ASSERT_TRUE(testing::SetReadOnly(program_ini, true));
  // A read-only file can still be read, hence 77 and no message at the start; only the save has to
  // go elsewhere.
  EXPECT_EQ(RunOnceHere(folders_), "|77|");
  EXPECT_EQ(TempFolder::Read(program_ini), kStoredFile);
  EXPECT_EQ(IniFile(ProfileIni()).Value("Audio", "Volume"), "42");
  EXPECT_EQ(RunOnceHere(folders_), "|42|");  // the next start reads the per-user file
  testing::SetReadOnly(program_ini, false);
}

TEST_F(SettingsFileTest, AnUnreadablePerUserFileIsReportedAndNeverWritten) {
  const std::string profile_ini = temp_.Write("profile\\orv.ini", kStoredFile);
  {
    const testing::HeldFile held(profile_ini, GENERIC_READ, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(RunOnceHere(folders_), "Cannot open file " + profile_ini + ". " +
                                         ReadErrorText(ERROR_SHARING_VIOLATION) + "|100|");
  }
  EXPECT_EQ(TempFolder::Read(profile_ini), kStoredFile);
  // The exit does not turn to the program folder when the per-user file is the one that cannot be
  // read.
  EXPECT_FALSE(std::filesystem::exists(testing::FsPath(ProgramIni())));
}
#else
// Modes, owners, FIFOs and devices are POSIX facts.
std::string RunOnce(const DataFolders& folders, bool unprivileged) {
  // A child that does not finish within ten seconds gives no value, which becomes "blocked" and
  // fails the comparison instead of hanging the whole test run.
  return testing::RunInChild([&] { return RunOnceHere(folders); }, unprivileged,
                             std::chrono::seconds(10))
      .value_or("blocked");
}

// What must not change about a file that is left alone: its bytes, its type and permission bits,
// and its owner. The defaulted comparison covers all three.
struct FileState {
  std::string bytes;
  mode_t mode;
  uid_t owner;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  // lstat looks at the path itself and does not follow a link, so a file swapped for a symbolic
  // link would show as a change.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return {TempFolder::Read(path), st.st_mode, st.st_uid};
}

// A settings file that cannot be read (or written) is left exactly as it is: the exit saves
// everything in the per-user file instead, which the next start reads.
TEST_F(SettingsFileTest, AProgramFolderFileThatCannotBeReadOrWrittenIsLeftAlone) {
  // Root is not held back by permission bits, so the run needs an unprivileged user, and the test
  // is skipped where there is none.
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  // In the first two cases the file cannot be read: the start reports it and loads the default
  // 100. In the third it can be read but not written, so 77 is loaded without a message. In all
  // three the exit must end up in the per-user file.
  const struct {
    const char* name;
    mode_t mode;
    bool users_own;
    bool unreadable;
    int loaded;
  } cases[] = {
      {"the user's own, mode 000", 0, true, true, 100},
      {"another user's, mode 600", 0600, false, true, 100},
      {"the user's own, read-only", 0444, true, false, 77},
  };
  for (const auto& c : cases) {
    if (!c.users_own && !testing::CanGiveFilesAway()) continue;
    // Each case has folders of its own, so modes, owners and the per-user file of one case do not
    // reach the next.
    TempFolder temp;
    const DataFolders folders{temp.Path() + "program" + kDelimiter,
                              temp.Path() + "profile" + kDelimiter};
    std::filesystem::create_directories(folders.program_folder);
    // Comes before the file is written, so that the file does not change hands with the folders.
    // It is given away separately, and only in the cases where the user should own it.
    testing::GiveToUnprivilegedUser(temp.Path());
    const std::string program_ini = temp.Write("program/orv.ini", kStoredFile);
    if (c.users_own) testing::GiveToUnprivilegedUser(program_ini);
    // The mode is set last, because the file has to be written first, and the state to compare
    // with is taken only after that.
    ASSERT_EQ(::chmod(program_ini.c_str(), c.mode), 0);
    const FileState before = StateOf(program_ini);

    const std::string reported =
        c.unreadable ? "Cannot open file " + program_ini + ". " + ReadErrorText(EACCES) : "";
    EXPECT_EQ(RunOnce(folders, true), reported + "|" + std::to_string(c.loaded) + "|") << c.name;
    EXPECT_TRUE(StateOf(program_ini) == before) << c.name;
    const IniFile moved(folders.user_profile_folder + "orv.ini");
    EXPECT_EQ(moved.Value("Audio", "Volume"), "42") << c.name;
    EXPECT_EQ(moved.Value("Files", "Item1"), "/m/a.avi") << c.name;
    EXPECT_EQ(RunOnce(folders, true), "|42|") << c.name;  // the next start reads the per-user file
  }
}

TEST_F(SettingsFileTest, AnUnreadablePerUserFileIsReportedAndNeverWritten) {
  if (const std::string why = testing::NoUnprivilegedUser(); !why.empty()) GTEST_SKIP() << why;
  testing::GiveToUnprivilegedUser(temp_.Path());
  const std::string profile_ini = temp_.Write("profile/orv.ini", kStoredFile);
  // Repeated because the profile folder and its file did not exist at the first call.
  testing::GiveToUnprivilegedUser(temp_.Path());
  ASSERT_EQ(::chmod(profile_ini.c_str(), 0), 0);
  const FileState before = StateOf(profile_ini);
  // The run reports the file at the start and goes on with the defaults. The exit adds no second
  // message, so the last field is empty.
  EXPECT_EQ(RunOnce(folders_, true),
            "Cannot open file " + profile_ini + ". " + ReadErrorText(EACCES) + "|100|");
  EXPECT_TRUE(StateOf(profile_ini) == before);
  EXPECT_FALSE(std::filesystem::exists(ProgramIni()));
}

// Anything but a regular file is not read, and nothing waits for it: a FIFO, a device.
TEST_F(SettingsFileTest, AFifoOrADeviceIsNotReadAndNotReplaced) {
  // A plain read of a FIFO without a writer would wait for ever. RunOnce turns such a wait into
  // "blocked", which does not match the expected text.
  ASSERT_EQ(::mkfifo(ProgramIni().c_str(), 0600), 0);
  const std::string reported = "Cannot open file " + ProgramIni() + ". Not a regular file\n";
  // The kind of file is what matters here, not permissions, so the run needs no other user.
  EXPECT_EQ(RunOnce(folders_, false), reported + "|100|");
  struct stat st {};
  ASSERT_EQ(::lstat(ProgramIni().c_str(), &st), 0);
  // The FIFO must still be one: a save that wrote a new file over it would leave a regular file
  // here.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(IniFile(ProfileIni()).Value("Audio", "Volume"), "42");

  std::filesystem::remove(ProgramIni());
  // With this file left in place the next run would load 42 from it and have nothing to report
  // about the program folder.
  std::filesystem::remove(ProfileIni());
  // A zero device is the opposite case of a FIFO: it delivers bytes without end, so reading up to
  // the end of the file would not finish.
  ASSERT_TRUE(testing::MakeZeroDevice(ProgramIni()));
  EXPECT_EQ(RunOnce(folders_, false), reported + "|100|");
  EXPECT_TRUE(std::filesystem::is_character_file(ProgramIni()));
  EXPECT_EQ(IniFile(ProfileIni()).Value("Audio", "Volume"), "42");
}
#endif  // _WIN32

}  // namespace
}  // namespace orv
