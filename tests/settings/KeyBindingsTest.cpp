/*
 * Tests which key binding file gets edited and which editor commands are offered for it.
 * KeyBindingFile is run on a made-up program folder, home and system file: the program's own file
 * wins, then the user's, which is created from the system's when it is missing, and a failure
 * gives an empty path with an error text. EditorCommands is pure list building, so its tests pass
 * an invented PATH and set of programs and start nothing. The language table is shared by the
 * whole process, so the test that loads a language must unload it again.
 */
#include "settings/KeyBindings.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"
#include "localization/Langunit.h"
#include "util/FileIo.h"
#include "util/Utils.h"

namespace orv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr char kSystemBindings[] = "RIGHT seek 10\nLEFT seek -10\nq quit\n";

#ifdef _WIN32
// The system's own words, whatever its language.
const std::string kIsAFolder = SystemErrorText(kErrorIsFolder);
const std::string kNoSuchFile = SystemErrorText(kErrorNotFound);
#else
// The line feed belongs to the expectation, because this text is compared up to the end of the
// message; the next one is only searched for inside it.
const std::string kIsAFolder = "Is a directory\n";
const std::string kNoSuchFile = "No such file or directory";
#endif

// Each test starts from a first run: the program folder and the home exist but hold no key file,
// and only the system's file has bindings. UserFile names the file that is expected to appear or
// to be left out.
class KeyBindingFileTest : public ::testing::Test {
 protected:
  KeyBindingFileTest()
      : program_(folder_.File("program/")),
        home_(folder_.File("home")),
        system_(folder_.Write("etc/mplayer/input.conf", kSystemBindings)) {
    fs::create_directories(program_);
    fs::create_directories(home_);
  }
  std::string UserFile() const { return folder_.File("home/.mplayer/input.conf"); }
  void RemoveUserFolder() const { fs::remove_all(testing::FsPath(folder_.File("home/.mplayer"))); }

  // Must stay the first member: members are initialised in the order of declaration, and the
  // strings below are built from it.
  TempFolder folder_;
  std::string program_;
  std::string home_;
  std::string system_;
};

TEST_F(KeyBindingFileTest, TheProgramFoldersFileComesFirst) {
  // Both files are present, so only their order of preference can decide.
  const std::string own = folder_.Write("program/mplayer/input.conf", "SPACE pause\n");
  folder_.Write("home/.mplayer/input.conf", "user\n");
  const KeyFile file = KeyBindingFile(program_, home_, system_);
  EXPECT_EQ(file.path, own);
  EXPECT_EQ(file.error, "");
  // A folder of that name is no key file.
  fs::remove(testing::FsPath(own));
  // With a folder in its place the program's entry is passed over without an error and the user's
  // file is taken, unlike a folder in the user's place, which is a failure.
  fs::create_directories(testing::FsPath(own));
  EXPECT_EQ(KeyBindingFile(program_, home_, system_).path, UserFile());
}

TEST_F(KeyBindingFileTest, TheUsersFileIsKeptAsItIs) {
  folder_.Write("home/.mplayer/input.conf", "p pause\n");
  // The home is given with a delimiter at its end; the resulting path must not hold a doubled one.
  const KeyFile file = KeyBindingFile(program_, home_ + TempFolder::Delimiter(), system_);
  EXPECT_EQ(file.path, UserFile());
  EXPECT_EQ(TempFolder::Read(UserFile()), "p pause\n");
}

TEST_F(KeyBindingFileTest, AMissingUserFileIsCreatedAsACopyOfTheSystemsFile) {
  const KeyFile file = KeyBindingFile(program_, home_, system_);
  EXPECT_EQ(file.path, UserFile());
  EXPECT_EQ(file.error, "");
  EXPECT_EQ(TempFolder::Read(UserFile()), kSystemBindings);
  // Without a system file the user still gets a file to write in.
  RemoveUserFolder();
  EXPECT_EQ(KeyBindingFile(program_, home_, folder_.File("etc/none")).path, UserFile());
  EXPECT_TRUE(FileExists(UserFile()));
  // A system file that is missing gives an empty user file, whereas one that is there but cannot
  // be read is an error.
  EXPECT_EQ(TempFolder::Read(UserFile()), "");
}

TEST_F(KeyBindingFileTest, FailuresNameTheFileAndTheSystemsReason) {
  // A folder where the file belongs.
  fs::create_directories(testing::FsPath(UserFile()));
  // A folder at the user's path can be neither kept as a key file nor replaced by a copy.
  KeyFile file = KeyBindingFile(program_, home_, system_);
  EXPECT_EQ(file.path, "");
  EXPECT_EQ(file.error, "Nem tudom létrehozni a(z) " + UserFile() + " fájlt. " + kIsAFolder);
  RemoveUserFolder();
  // No home at all.
  file = KeyBindingFile(program_, "", system_);
  // On failure the path is empty, which is how a caller tells it from success.
  EXPECT_EQ(file.path, "");
  EXPECT_THAT(file.error, HasSubstr(kNoSuchFile));
}

#ifdef _WIN32
TEST_F(KeyBindingFileTest, AnUnreadableSystemFileGivesAnError) {
  // An empty copy of a system file that could not be read would hide its bindings for good.
  const testing::HeldFile held(system_, GENERIC_READ, 0);
  ASSERT_TRUE(held);
  const KeyFile file = KeyBindingFile(program_, home_, system_);
  EXPECT_EQ(file.path, "");
  EXPECT_EQ(file.error, "Nem tudom létrehozni a(z) " + UserFile() + " fájlt. " +
                            SystemErrorText(ERROR_SHARING_VIOLATION));
  // No file may be left behind: the next call would keep it as the user's own and not try the copy
  // again.
  EXPECT_FALSE(PathExists(UserFile()));
}
#else
// Modes and users are POSIX facts.
TEST_F(KeyBindingFileTest, AReadOnlyHomeOrAnUnreadableSystemFileGiveAnError) {
  if (const std::string reason = testing::NoUnprivilegedUser(); !reason.empty()) {
    GTEST_SKIP() << reason;
  }
  // Permission bits do not hold back root, so the calls below run as another user. That user must
  // own the folders, or the calls would fail for a reason other than the mode under test.
  testing::GiveToUnprivilegedUser(folder_.Path());
  // Mode 0555 lets the home be read and entered but nothing be created in it, so making .mplayer
  // fails.
  ASSERT_EQ(::chmod(home_.c_str(), 0555), 0);
  const std::optional<std::string> read_only = testing::RunUnprivileged([&] {
    const KeyFile file = KeyBindingFile(program_, home_, system_);
    // Path and error travel back as one string; a leading bar in the result therefore means an
    // empty path.
    return file.path + "|" + file.error;
  });
  EXPECT_EQ(read_only, "|Nem tudom létrehozni a(z) " + UserFile() + " fájlt. Permission denied\n");
  EXPECT_FALSE(PathExists(home_ + "/.mplayer"));

  // An empty copy of a system file that could not be read would hide its bindings for good.
  ASSERT_EQ(::chmod(home_.c_str(), 0755), 0);
  // The home is writable again at this point, so the system file without any permission bits is
  // the only obstacle.
  ASSERT_EQ(::chmod(system_.c_str(), 0), 0);
  const std::optional<std::string> unreadable = testing::RunUnprivileged([&] {
    const KeyFile file = KeyBindingFile(program_, home_, system_);
    return file.path + "|" + file.error;
  });
  ASSERT_TRUE(unreadable);
  EXPECT_THAT(*unreadable, StartsWith("|Nem tudom létrehozni a(z) " + UserFile()));
  EXPECT_THAT(*unreadable, HasSubstr("Permission denied"));
  EXPECT_FALSE(PathExists(UserFile()));
}
#endif

TEST_F(KeyBindingFileTest, TheErrorTextComesFromTheLanguageFile) {
  // The number is the key of the message, %s takes the path and %e the system's reason. The
  // expectation below is that line with both filled in.
  folder_.Write("program/lang/enu.lng", "[Errors]\r\n110=Cannot create file %s: %e\r\n");
  Languages().SetProgramFolder(program_);
  ASSERT_TRUE(Languages().LoadLanguage("enu"));
  fs::create_directories(testing::FsPath(UserFile()));
  const KeyFile file = KeyBindingFile(program_, home_, system_);
  // Unloaded before the check, because other tests expect the Hungarian text that is used when no
  // language is loaded.
  Languages().UnloadLanguage();
  EXPECT_EQ(file.error, "Cannot create file " + UserFile() + ": " + kIsAFolder);
}

// A PATH whose programs are exactly the given files.
EditorEnvironment Environment(std::string visual, std::string editor, std::string path,
                              std::set<std::string> programs) {
  EditorEnvironment env{std::move(visual), std::move(editor), std::move(path)};
  // The lambda owns the set, so the environment can be copied into the case tables and used after
  // this call. Paths are compared as text: a "/usr/bin//kwrite" would not be found.
  env.is_executable = [programs = std::move(programs)](const std::string& file) {
    return programs.count(file) > 0;
  };
  return env;
}

TEST(EditorCommandsTest, VisualThenEditorThenTheFirstGraphicalEditor) {
  using Commands = std::vector<std::vector<std::string>>;
  const std::string file = "/home/u/.mplayer/input.conf";
  // Both kate and gedit are present, yet only gedit is expected: the search for a graphical editor
  // stops at the first hit in its own order of preference.
  const std::set<std::string> desktop = {"/usr/bin/x-terminal-emulator", "/usr/bin/vim",
                                         "/bin/nano", "/usr/bin/kate", "/usr/bin/gedit"};
  struct Case {
    const char* what;
    EditorEnvironment env;
    Commands commands;
  };
  // In the first case "vim -p" is split at the blank, vim is found in /usr/bin, and the result is
  // terminal, "-e", editor, option, file. The tab and the outer blanks around "nano -w" separate
  // words in the same way. Equal commands from both variables are listed once, and a variable of
  // blanks counts as unset.
  const Case cases[] = {
      {"terminal editors run in a terminal, then the first listed graphical editor",
       Environment("vim -p", " nano\t-w ", "/usr/bin:/bin", desktop),
       {{"/usr/bin/x-terminal-emulator", "-e", "/usr/bin/vim", "-p", file},
        {"/usr/bin/x-terminal-emulator", "-e", "/bin/nano", "-w", file},
        {"/usr/bin/gedit", file}}},
      {"without a terminal the editors start on their own",
       Environment("", "nano", "/bin:/usr/local/bin", {"/bin/nano", "/usr/local/bin/leafpad"}),
       {{"/bin/nano", file}, {"/usr/local/bin/leafpad", file}}},
      {"a program given with its folder is not searched for",
       Environment("/opt/ed/bin/ed", "", "/usr/bin", {"/opt/ed/bin/ed"}),
       {{"/opt/ed/bin/ed", file}}},
      {"editors that are not there are left out",
       Environment("missing-editor", "", "/usr/bin", {"/usr/bin/xed"}),
       {{"/usr/bin/xed", file}}},
      {"the same editor in both variables",
       Environment("nano", "nano", "/bin", {"/bin/nano"}),
       {{"/bin/nano", file}}},
      {"empty and relative PATH entries never supply a program",
       Environment("vim", "", ":bin:.", {"/vim", "bin/vim", "./vim", "bin/gedit"}),
       {}},
      {"a PATH folder may end in a slash",
       Environment("", "", "/usr/bin/", {"/usr/bin/kwrite"}),
       {{"/usr/bin/kwrite", file}}},
      {"nothing at all", Environment("", "  ", "", {}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(EditorCommands(file, c.env), c.commands) << c.what;
}

TEST(EditorCommandsTest, TheFileIsAlwaysOneArgumentOfItsOwn) {
  const EditorEnvironment env = Environment("vi", "", "/bin", {"/bin/vi", "/bin/gedit"});
  // Blanks, quotes, a semicolon and a substitution would each change a command line read by a
  // shell. The commands are argument lists, so the name must come through unchanged as a single
  // element.
  const std::string odd = "/tmp/my keys; rm -rf ~ $(x) 'q\".conf";
  using Commands = std::vector<std::vector<std::string>>;
  EXPECT_EQ(EditorCommands(odd, env), (Commands{{"/bin/vi", odd}, {"/bin/gedit", odd}}));
  // A relative name that begins with "-" is not taken for an option.
  EXPECT_EQ(EditorCommands("-keys.conf", env),
            (Commands{{"/bin/vi", "./-keys.conf"}, {"/bin/gedit", "./-keys.conf"}}));
}

}  // namespace
}  // namespace orv
