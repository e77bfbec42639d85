/*
 * Exercises the association backend against real files in temporary folders, from the lookup of a
 * default through Associate and Unassociate to the desktop's own tools. The fixture points each
 * base directory into its folder, and a test adjusts that environment before it builds the backend
 * from it. Most checks then read the resulting mimeapps.list, desktop entry and saved record
 * straight from disk. Later tests run another program's edits beside the backend's and compare its
 * answers with those of xdg-mime and gio, and they are skipped where those two tools are not
 * installed.
 */
#include "settings/DesktopFileAssociations.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "TempFolder.h"
#include "playlist/PlaylistFiles.h"
#include "settings/MediaTypes.h"
#include "settings/MimeAppsList.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr char kAviType[] = "video/x-msvideo";

// Builds a minimal application entry. `extra` lands in the same group, so it must be whole key
// lines such as "Hidden=true\n". Without it the entry has no MimeType line, which matters to the
// tests that ask xdg-mime.
std::string AppEntry(const std::string& name, const std::string& exec,
                     const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

class DesktopAssociationsTest : public ::testing::Test {
 protected:
  DesktopAssociationsTest() {
    environment_.config_home = folder_.Path() + "config";
    environment_.config_dirs = {folder_.Path() + "etc"};
    environment_.data_home = folder_.Path() + "data";
    environment_.data_dirs = {folder_.Path() + "share"};
    environment_.program_path = folder_.Path() + "bin/orv";
    // This folder does not exist, so no update-desktop-database is found unless a test sets
    // another path.
    environment_.search_path = {folder_.Path() + "nothing-here"};
    WriteProgram(environment_.program_path, "#!/bin/sh\n");
    Write("share/applications/other.desktop", AppEntry("Other Player", "/bin/true %U"));
  }

  void Write(const std::string& name, const std::string& bytes) { folder_.Write(name, bytes); }
  static void WriteProgram(const std::string& path, const std::string& script) {
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(path, std::ios::binary) << script;
    ::chmod(path.c_str(), 0755);
  }
  std::string UserList() const { return folder_.File("config/mimeapps.list"); }

  // Reads environment_ at the moment of the call: a test that changes a folder, the desktops or
  // the search path has to do so first, or call this again afterwards.
  DesktopFileAssociations Associations() const {
    return DesktopFileAssociations(environment_, QtMimeTypeLookup());
  }

  TempFolder folder_;
  DesktopEnvironment environment_;
};

TEST(DesktopEnvironmentTest, FoldersFollowTheBaseDirectoryRules) {
  using Variables = std::map<std::string, std::string>;
  // Stands in for the process environment. A name missing from the map is reported as unset, which
  // differs from a variable set to the empty string; XDG_DATA_DIRS below covers the second case.
  const auto environment = [](const Variables& variables) {
    return SystemDesktopEnvironment("/opt/orv", [variables](const char* name) {
      const auto found = variables.find(name);
      return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
  };
  const DesktopEnvironment defaults = environment({{"HOME", "/home/u"}});
  EXPECT_EQ(defaults.config_home, "/home/u/.config");
  EXPECT_EQ(defaults.data_home, "/home/u/.local/share");
  EXPECT_EQ(defaults.config_dirs, std::vector<std::string>{"/etc/xdg"});
  EXPECT_EQ(defaults.data_dirs, (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
  EXPECT_TRUE(defaults.desktops.empty());
  EXPECT_EQ(defaults.program_path, "/opt/orv");

  const DesktopEnvironment given = environment({{"HOME", "/home/u"},
                                                {"XDG_CONFIG_HOME", "/c"},
                                                {"XDG_DATA_HOME", "relative/data"},
                                                {"XDG_CONFIG_DIRS", "/a::rel:/b"},
                                                {"XDG_DATA_DIRS", ""},
                                                {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
                                                {"PATH", "/bin:/usr/bin"}});
  EXPECT_EQ(given.config_home, "/c");
  EXPECT_EQ(given.data_home, "/home/u/.local/share");  // a relative one does not count
  // The empty and the relative part of "/a::rel:/b" are dropped, and the order of the others is
  // kept.
  EXPECT_EQ(given.config_dirs, (std::vector<std::string>{"/a", "/b"}));
  // An empty variable counts as unset, so the default folders apply.
  EXPECT_EQ(given.data_dirs, (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
  EXPECT_EQ(given.desktops, (std::vector<std::string>{"ubuntu", "GNOME"}));
  EXPECT_EQ(given.search_path, (std::vector<std::string>{"/bin", "/usr/bin"}));
}

TEST_F(DesktopAssociationsTest, TheDatabaseKnowsTheTestTypes) {
  const MimeTypeLookup lookup = QtMimeTypeLookup();
  ASSERT_TRUE(lookup(".avi"));
  EXPECT_EQ(lookup(".avi")->name, kAviType);
  EXPECT_EQ(lookup(".AVI")->name, kAviType);
  EXPECT_FALSE(lookup(".avi")->comment.empty());
  // Both extensions belong to one type; ExtensionsOfOneTypeChangeTogether depends on that.
  EXPECT_EQ(lookup(".mpg")->name, lookup(".mpeg")->name);
  EXPECT_FALSE(lookup(".no-such-extension-here"));
  EXPECT_FALSE(lookup(""));
}

// Which default the desktop's association files give, in their order of precedence.
TEST_F(DesktopAssociationsTest, CurrentHandlerFromTheListFiles) {
  // One layout of files and the answer expected for ".avi". The keys of `files` are paths below
  // the case's own folder: config and data are the user's, etc and share the system's. `desktops`
  // stands for the current desktop names, in order.
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> desktops;
    int status;
    std::string program;  // when found
  };
  const std::string dflt = "[Default Applications]\n";
  const std::vector<Case> cases = {
      {"no list at all", {}, {}, kAssociationNotFound, ""},
      {"the user's default",
       {{"config/mimeapps.list", "# mine\n[Added Associations]\nvideo/x-msvideo=x.desktop;\n" +
                                     dflt + "video/x-msvideo=other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"a default without its desktop file gives way to the next id",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=gone.desktop;other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"and to the next file",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=gone.desktop;\n"},
        {"etc/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"the user's file comes before the system's",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=mine.desktop;\n"},
        {"etc/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"},
        {"data/applications/mine.desktop", AppEntry("Mine", "mine %f")}},
       {},
       0,
       "Mine"},
      {"a desktop-specific file of the current desktop comes first",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"},
        {"config/kde-mimeapps.list", dflt + "video/x-msvideo=mine.desktop;\n"},
        {"data/applications/mine.desktop", AppEntry("Mine", "mine %f")}},
       {"Foo", "KDE"},
       0,
       "Mine"},
      {"that of another desktop does not count",
       {{"config/gnome-mimeapps.list", dflt + "video/x-msvideo=mine.desktop;\n"},
        {"data/applications/mine.desktop", AppEntry("Mine", "mine %f")}},
       {"KDE"},
       kAssociationNotFound,
       ""},
      {"a removed association hides the default of a later file",
       {{"config/mimeapps.list", "[Removed Associations]\nvideo/x-msvideo=other.desktop;\n"},
        {"etc/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"}},
       {},
       kAssociationNotFound,
       ""},
      {"but not that of an earlier one",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"},
        {"etc/mimeapps.list", "[Removed Associations]\nvideo/x-msvideo=other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"the data folders' lists and defaults.list",
       {{"share/applications/defaults.list", dflt + "video/x-msvideo=other.desktop\n"}},
       {},
       0,
       "Other Player"},
      {"the user's data folder list",
       {{"data/applications/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"a file that is no key file is passed over",
       {{"config/mimeapps.list", "video/x-msvideo=mine.desktop;\n"},
        {"etc/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"}},
       {},
       0,
       "Other Player"},
      {"a hidden entry in the user's data folder deletes the application",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=other.desktop;\n"},
        {"data/applications/other.desktop", AppEntry("Other", "x", "Hidden=true\n")}},
       {},
       kAssociationNotFound,
       ""},
      {"an id names a file in a subfolder",
       {{"config/mimeapps.list", dflt + "video/x-msvideo=vendor-app.desktop;\n"},
        {"share/applications/vendor/app.desktop", AppEntry("Vendor App", "app")}},
       {},
       0,
       "Vendor App"},
      {"another type's default does not count",
       {{"config/mimeapps.list", dflt + "video/mpeg=other.desktop;\n"}},
       {},
       kAssociationNotFound,
       ""},
  };
  // Each case gets a folder of its own, since a list left behind by an earlier case would take
  // part in the next lookup.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    DesktopEnvironment environment = environment_;
    environment.config_home = folder.Path() + "config";
    environment.config_dirs = {folder.Path() + "etc"};
    environment.data_home = folder.Path() + "data";
    environment.data_dirs = {folder.Path() + "share"};
    environment.desktops = c.desktops;
    // Written before the case's own files, so that a case may replace it by naming the same path.
    folder.Write("share/applications/other.desktop", AppEntry("Other Player", "/bin/true %U"));
    for (const auto& [name, bytes] : c.files) folder.Write(name, bytes);
    DesktopFileAssociations associations(environment, QtMimeTypeLookup());
    FileHandler handler;
    EXPECT_EQ(associations.GetCurrentHandler(".avi", handler), c.status);
    EXPECT_EQ(handler.program, c.program);
    // None of the cases names orvane.desktop, so a found handler is another application's.
    EXPECT_FALSE(handler.ours);
    EXPECT_FALSE(handler.description.empty());  // the type's, found or not
    if (c.program == "Other Player") {
      EXPECT_EQ(handler.command, "/bin/true %U");
    }
  }
}

TEST_F(DesktopAssociationsTest, UnreadableListsAndUnknownTypes) {
  DesktopFileAssociations associations = Associations();
  FileHandler handler;
  // A handler used for an earlier query must not keep its old values when the next one finds
  // nothing.
  handler.program = "stale";
  EXPECT_EQ(associations.GetCurrentHandler(".no-such-extension-here", handler),
            kAssociationNotFound);
  EXPECT_EQ(handler.program, "");
  EXPECT_EQ(handler.description, "");
  // Something that exists and cannot be read is an error of its own, wherever it stands.
  fs::create_directories(folder_.File("etc/mimeapps.list"));
  // The user's list does not exist yet, so the lookup goes on to etc, where a folder stands in
  // place of the file and reading it gives EISDIR.
  EXPECT_EQ(associations.GetCurrentHandler(".avi", handler), EISDIR);
  EXPECT_EQ(associations.Associate(".avi"), 0);  // the user's own file is fine
  FileHandler ours;
  // Associate has put the default into the user's list, which comes first, so the lookup ends
  // before it reaches the unreadable one.
  EXPECT_EQ(associations.GetCurrentHandler(".avi", ours), 0);  // found before the folder
  EXPECT_TRUE(ours.ours);
}

// Associate then Unassociate: the user's file comes back byte for byte, or goes when there
// was none.
TEST_F(DesktopAssociationsTest, AssociateAndUnassociateGiveTheFileBack) {
  // std::nullopt means there is no file and "" a file of no bytes. The two must stay apart: after
  // Unassociate the first has to be gone again and the second has to be there, empty. The two
  // cases without a final line end check that a line break added for the new line is taken out
  // again.
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"no file", std::nullopt},
      {"empty file", ""},
      {"comments, other groups and types",
       "# my associations\n[Added Associations]\nvideo/x-msvideo=other.desktop;\n\n"
       "[Default Applications]\ntext/plain=vim.desktop;\n# after\n\n[X-Other]\nk = v\n"},
      {"a previous default with CR LF",
       "[Default Applications]\r\ntext/plain=vim.desktop;\r\nvideo/x-msvideo = other.desktop;"
       "gone.desktop\r\naudio/ogg=a.desktop;\r\n"},
      {"no final line end", "[Default Applications]\ntext/plain=vim.desktop;"},
      {"no default group", "[Added Associations]\nx/y=a.desktop;"},
  };
  for (const auto& [name, before] : cases) {
    SCOPED_TRACE(name);
    TempFolder folder;
    // Only the user's folders are replaced. The system folders stay the fixture's, so
    // other.desktop is still installed and can be found once the old default is back.
    DesktopEnvironment environment = environment_;
    environment.config_home = folder.Path() + "config";
    environment.data_home = folder.Path() + "data";
    const std::string list = folder.Path() + "config/mimeapps.list";
    if (before) folder.Write("config/mimeapps.list", *before);
    DesktopFileAssociations associations(environment, QtMimeTypeLookup());

    ASSERT_EQ(associations.Associate(".avi"), 0);
    const std::string associated = TempFolder::Read(list);
    EXPECT_THAT(associated, HasSubstr("video/x-msvideo=orvane.desktop;"));
    FileHandler handler;
    ASSERT_EQ(associations.GetCurrentHandler(".avi", handler), 0);
    EXPECT_TRUE(handler.ours);
    EXPECT_EQ(handler.program, "Orvane");
    EXPECT_EQ(handler.command, environment.program_path + " %F");
    // A second Associate (an extension of the same type) writes nothing: the files are the
    // same files (a save would have renamed new ones into place), the record the first one's.
    struct stat list_before {
    }, saved_before{}, list_after{}, saved_after{};
    ::stat(list.c_str(), &list_before);
    ::stat(associations.SavedLinesPath().c_str(), &saved_before);
    ASSERT_EQ(associations.Associate(".AVI"), 0);
    ::stat(list.c_str(), &list_after);
    ::stat(associations.SavedLinesPath().c_str(), &saved_after);
    // A file renamed into place brings a new inode number, so equal numbers show that no new file
    // replaced the old one, even one with the same bytes.
    EXPECT_EQ(list_after.st_ino, list_before.st_ino);
    EXPECT_EQ(saved_after.st_ino, saved_before.st_ino);
    EXPECT_EQ(TempFolder::Read(list), associated);

    ASSERT_EQ(associations.Unassociate(".avi"), 0);
    if (before) {
      EXPECT_EQ(TempFolder::Read(list), *before);
    } else {
      EXPECT_FALSE(PathExists(list));
    }
    const int status = associations.GetCurrentHandler(".avi", handler);
    EXPECT_FALSE(handler.ours);
    // Only the CR LF case has other.desktop as a default for the type, and it is recognised here
    // by its "other.desktop;gone" text. The case with other.desktop under Added Associations must
    // report none: an added association is not a default. The orvane.desktop entry that Associate
    // wrote does not count as one either.
    EXPECT_EQ(status, before && before->find("other.desktop;gone") != std::string::npos
                          ? 0
                          : kAssociationNotFound);
    // Nothing is left to restore: a second Unassociate changes nothing.
    ASSERT_EQ(associations.Unassociate(".avi"), 0);
    if (before) {
      EXPECT_EQ(TempFolder::Read(list), *before);
    }
  }
}

// The entry is written to the user's data folder on the first Associate and then left alone. When
// a data folder already holds an orvane.desktop, that one is used and no copy is made.
TEST_F(DesktopAssociationsTest, TheDesktopEntryIsWrittenOnlyWhenNoneIsInstalled) {
  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".avi"), 0);
  const std::string own = folder_.File("data/applications/orvane.desktop");
  const std::string entry = TempFolder::Read(own);
  EXPECT_THAT(entry, HasSubstr("\nExec=" + environment_.program_path + " %F\n"));
  EXPECT_THAT(entry, HasSubstr("\nName=Orvane\n"));
  EXPECT_THAT(entry, HasSubstr("video/x-msvideo;"));

  // Associating a type the entry does not list adds no second entry.
  ASSERT_EQ(associations.Associate(".mkv"), 0);
  EXPECT_EQ(TempFolder::Read(own), entry);

  TempFolder other;
  DesktopEnvironment environment = environment_;
  environment.config_home = other.Path() + "config";
  environment.data_home = other.Path() + "data";
  other.Write("share/applications/orvane.desktop", AppEntry("Orvane (packaged)", "orv %F"));
  // Replaces the fixture's system folder, so the packaged entry is the only orvane.desktop the
  // backend can find.
  environment.data_dirs = {other.Path() + "share"};
  DesktopFileAssociations packaged(environment, QtMimeTypeLookup());
  ASSERT_EQ(packaged.Associate(".avi"), 0);
  EXPECT_FALSE(PathExists(other.File("data/applications/orvane.desktop")));
  FileHandler handler;
  ASSERT_EQ(packaged.GetCurrentHandler(".avi", handler), 0);
  EXPECT_EQ(handler.program, "Orvane (packaged)");
  // The handler counts as ours by its id, although the packaged entry has another name and another
  // command.
  EXPECT_TRUE(handler.ours);
}

// Associate and Unassociate must both stop with the read error before they write anything.
// Rewriting a list that could not be read in full would lose what it held, so neither the list,
// the saved record nor the desktop entry may be touched.
TEST_F(DesktopAssociationsTest, FilesThatCannotBeReadAreLeftAsTheyWere) {
  struct Case {
    const char* name;
    int status;
  };
  for (const Case& c :
       {Case{"malformed", EBADMSG}, Case{"a folder", EISDIR}, Case{"a FIFO", EINVAL}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    DesktopEnvironment environment = environment_;
    environment.config_home = folder.Path() + "config";
    environment.data_home = folder.Path() + "data";
    const std::string list = folder.Path() + "config/mimeapps.list";
    // The last line has no "=", which makes the whole file malformed although the default above it
    // could be read.
    const std::string broken = "[Default Applications]\nvideo/x-msvideo=other.desktop;\nbroken\n";
    if (c.status == EBADMSG) {
      folder.Write("config/mimeapps.list", broken);
    } else if (c.status == EISDIR) {
      fs::create_directories(list);
    } else {
      fs::create_directories(folder.Path() + "config");
      ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);  // nobody writes it: a read would wait
    }
    DesktopFileAssociations associations(environment, QtMimeTypeLookup());
    EXPECT_EQ(associations.Associate(".avi"), c.status);
    EXPECT_EQ(associations.Unassociate(".avi"), c.status);
    if (c.status == EBADMSG) {
      EXPECT_EQ(TempFolder::Read(list), broken);
    }
    EXPECT_FALSE(PathExists(associations.SavedLinesPath()));
    EXPECT_FALSE(PathExists(associations.OwnDesktopEntryPath()));
  }
  // The program's own record unreadable: nothing is changed either.
  fs::create_directories(folder_.File("config/orvane/associations.ini"));
  DesktopFileAssociations associations = Associations();
  EXPECT_EQ(associations.Associate(".avi"), EISDIR);
  // Had the list been changed without a record of the old line, Unassociate could not put that
  // line back.
  EXPECT_FALSE(PathExists(UserList()));
}

// Unassociate restores the saved line only while the default is still the one Associate set. Here
// other.desktop is saved, the user then picks third.desktop, and Unassociate has to leave that
// choice in place.
TEST_F(DesktopAssociationsTest, ADefaultChosenSinceIsNotTakenBack) {
  Write("config/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=other.desktop;\n");
  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".avi"), 0);
  // The user picks yet another application in the file manager.
  Write("config/mimeapps.list", "[Default Applications]\nvideo/x-msvideo=third.desktop;\n");
  ASSERT_EQ(associations.Unassociate(".avi"), 0);
  EXPECT_EQ(TempFolder::Read(UserList()),
            "[Default Applications]\nvideo/x-msvideo=third.desktop;\n");
  // The record is gone, so a later Associate saves the current line afresh.
  ASSERT_EQ(associations.Associate(".avi"), 0);
  ASSERT_EQ(associations.Unassociate(".avi"), 0);
  // Had the first record been kept, this second round would have brought other.desktop back.
  EXPECT_EQ(TempFolder::Read(UserList()),
            "[Default Applications]\nvideo/x-msvideo=third.desktop;\n");
}

// Associations are kept by MIME type, not by extension. Ticking ".mpg" therefore ticks ".mpeg"
// too, and unticking either one clears both. An extension without a known type has no key to write
// and is refused with a status of its own.
TEST_F(DesktopAssociationsTest, ExtensionsOfOneTypeChangeTogether) {
  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".mpg"), 0);
  FileHandler handler;
  ASSERT_EQ(associations.GetCurrentHandler(".mpeg", handler), 0);
  EXPECT_TRUE(handler.ours);
  ASSERT_EQ(associations.Unassociate(".mpeg"), 0);
  EXPECT_EQ(associations.GetCurrentHandler(".mpg", handler), kAssociationNotFound);
  EXPECT_EQ(associations.Associate(".no-such-extension-here"), kUnknownFileType);
  EXPECT_EQ(associations.Unassociate(".no-such-extension-here"), kUnknownFileType);
}

TEST_F(DesktopAssociationsTest, NotifyRunsTheDatabaseUpdateWhenThereIsOne) {
  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".avi"), 0);
  associations.NotifyAssociationsChanged();  // no program on the path: nothing happens

  const std::string log = folder_.File("update.log");
  // The script writes each argument followed by "|", so the log shows how many there were as well
  // as their text. The expected log holds one argument, the applications folder of the user's
  // data.
  WriteProgram(folder_.File("tools/update-desktop-database"),
               "#!/bin/sh\nprintf '%s|' \"$@\" > '" + log + "'\n");
  // The missing folder comes first to show that the search goes on to the next one.
  environment_.search_path = {folder_.Path() + "nothing-here", folder_.Path() + "tools"};
  Associations().NotifyAssociationsChanged();
  EXPECT_EQ(TempFolder::Read(log), folder_.Path() + "data/applications|");

  // One that never ends is stopped after its time.
  WriteProgram(folder_.File("tools/update-desktop-database"), "#!/bin/sh\nexec sleep 60\n");
  // The script turns itself into a sleep of 60 seconds, so a notify that waited for its end would
  // hold the test that long; with this limit it gives up after 200 ms.
  environment_.notify_timeout_ms = 200;
  Associations().NotifyAssociationsChanged();
}

// Another program edits the same list the way the desktop's tools do (read it, write a new
// copy, rename that over it) while ticks and unticks go on: every one of its edits survives.
TEST_F(DesktopAssociationsTest, AnotherProgramsEditsBetweenOursAreKept) {
  // bench/mimeapps-race.sh asks for more of them through ORV_RACE_EDITS.
  const char* asked = std::getenv("ORV_RACE_EDITS");
  const int kTheirEdits = asked != nullptr ? std::atoi(asked) : 200;
  // The loop below runs at least this many cycles, and more if the other program is still at work
  // by then.
  constexpr int kLeastCycles = 150;
  // The group heading has to be in the file from the start and stay there: the script adds its
  // line after that heading and would add nothing to a list without it.
  Write("config/mimeapps.list", "# by hand\n[Default Applications]\ntext/plain=vim.desktop;\n");
  const std::string list = UserList();
  // xdg-mime's own way of adding a default, once per edit, with its own temporary name.
  const std::string script =
      "i=0; while [ $i -lt " + std::to_string(kTheirEdits) +
      " ]; do "
      "awk -v line=\"x-test/edit-$i=other.desktop;\" '{ print } "
      "/^\\[Default Applications\\]$/ { print line }' \"$1\" > \"$1.new$$\" && "
      "mv \"$1.new$$\" \"$1\"; i=$((i+1)); done";
  const pid_t editor = ::fork();
  ASSERT_GE(editor, 0);
  // In the child, "editor" becomes the script's $0 and the list's path its $1. If the shell cannot
  // be started the child leaves through _exit, which keeps it from running the rest of the tests
  // or the parent's exit handlers a second time.
  if (editor == 0) {
    ::execl("/bin/sh", "sh", "-c", script.c_str(), "editor", list.c_str(), nullptr);
    ::_exit(127);
  }
  DesktopFileAssociations associations = Associations();
  int cycles = 0;
  int status = 0;
  bool editor_done = false;
  // Goes on until the other program has ended and the least number of cycles is done, so the two
  // overlap for as long as the edits last.
  while (!editor_done || cycles < kLeastCycles) {
    ASSERT_EQ(associations.Associate(".avi"), 0);
    ASSERT_EQ(associations.Unassociate(".avi"), 0);
    ++cycles;
    // WNOHANG returns 0 while the child runs and its process id once it has ended. After that the
    // child must not be waited for again, as the call would fail, so the flag stops further calls
    // and `status` keeps the exit status for the check below.
    if (!editor_done) editor_done = ::waitpid(editor, &status, WNOHANG) == editor;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program: " << status;
  const std::optional<MimeAppsList> after = MimeAppsList::Parse(TempFolder::Read(list));
  ASSERT_TRUE(after);
  int lost = 0;
  for (int i = 0; i < kTheirEdits; ++i) {
    // An edit is lost when its key is missing from the final list. That happens if a save puts
    // back a copy read before the edit was made.
    if (after->Entries(kDefaultApplications, "x-test/edit-" + std::to_string(i)).empty()) ++lost;
  }
  std::printf("%d tick-and-untick cycles beside %d edits of another program: %d lost\n", cycles,
              kTheirEdits, lost);
  EXPECT_EQ(lost, 0);
  // The default that was there before either program started must have survived as well.
  EXPECT_EQ(after->Entries(kDefaultApplications, "text/plain"),
            std::vector<std::string>{"vim.desktop"});
}

// The desktop's own tools, run on the same folders: xdg-mime (its generic backend, chosen
// by XDG_CURRENT_DESKTOP=X-Generic) and gio.
class DesktopToolsTest : public DesktopAssociationsTest {
 protected:
  // A skip in SetUp keeps the test body from running. The desktop name is the one Run passes to
  // the tools, so the backend and the tools consider the same desktop-specific lists.
  void SetUp() override {
    for (const char* tool : {"/usr/bin/xdg-mime", "/usr/bin/gio"}) {
      if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
    }
    environment_.desktops = {"X-Generic"};
  }

  // The search path of the tools' run.
  std::string tool_path_ = "/usr/bin:/bin";
  // Whether the tools also see the system's data folder (its MIME database, applications).
  bool system_types_ = false;

  // The tool's output, run with nothing of this process's environment but PATH.
  std::string Run(const std::string& arguments) const {
    const std::string command = "env -i PATH=" + tool_path_ + " HOME=" + folder_.Path() + "home" +
                                " XDG_CONFIG_HOME=" + environment_.config_home +
                                " XDG_CONFIG_DIRS=" + environment_.config_dirs.front() +
                                " XDG_DATA_HOME=" + environment_.data_home +
                                " XDG_DATA_DIRS=" + environment_.data_dirs.front() +
                                (system_types_ ? ":/usr/share" : "") +
                                " XDG_CURRENT_DESKTOP=X-Generic " + arguments + " 2>/dev/null";
    return testing::ShellOutput(command);
  }

  // The default's id as xdg-mime and gio see it ("" for none), and as this backend does.
  struct Defaults {
    std::string xdg_mime;
    std::string gio;
    std::string ours;
  };
  // Asks all three for the default of the AVI type and brings the answers to one form, a desktop
  // file id or "".
  Defaults Query(DesktopFileAssociations& associations) const {
    Defaults defaults;
    defaults.xdg_mime = Run(std::string("xdg-mime query default ") + kAviType);
    while (!defaults.xdg_mime.empty() && defaults.xdg_mime.back() == '\n') {
      defaults.xdg_mime.pop_back();
    }
    const std::string gio = Run(std::string("gio mime ") + kAviType);
    // The id is taken from gio's first line, between the ": " and the line's end. When there is no
    // default the output starts in another way and `gio` stays empty.
    if (gio.rfind("Default application for", 0) == 0) {
      const size_t colon = gio.find(": ");
      defaults.gio = gio.substr(colon + 2, gio.find('\n') - colon - 2);
    }
    FileHandler handler;
    if (associations.GetCurrentHandler(".avi", handler) == 0) {
      // The handler carries a program name and not an id, so the id is worked out from the
      // applications these tests install. "?" marks any other one and makes the comparison fail.
      defaults.ours = handler.ours                        ? "orvane.desktop"
                      : handler.program == "Other Player" ? "other.desktop"
                                                          : "?";
    }
    return defaults;
  }
};

// A macro rather than a function, so that a failure is reported at the line of the test that uses
// it. The first argument is expanded three times: a call such as Query(associations) runs once for
// each check and must not change anything.
#define EXPECT_ALL_SAY(defaults, id)    \
  do {                                  \
    EXPECT_EQ((defaults).ours, id);     \
    EXPECT_EQ((defaults).xdg_mime, id); \
    EXPECT_EQ((defaults).gio, id);      \
  } while (false)

TEST_F(DesktopToolsTest, TheToolsSeeTheSameDefault) {
  Write("config/mimeapps.list",
        "# mine\n[Default Applications]\nvideo/x-msvideo=other.desktop;\ntext/plain=a;\n");
  DesktopFileAssociations associations = Associations();
  EXPECT_ALL_SAY(Query(associations), "other.desktop");
  ASSERT_EQ(associations.Associate(".avi"), 0);
  // With the fixture's search path this finds no update program to run, so the tools have to see
  // the new default from the list files themselves.
  associations.NotifyAssociationsChanged();
  EXPECT_ALL_SAY(Query(associations), "orvane.desktop");
  ASSERT_EQ(associations.Unassociate(".avi"), 0);
  EXPECT_ALL_SAY(Query(associations), "other.desktop");
}

TEST_F(DesktopToolsTest, WithoutAnEarlierDefaultTheToolsFallBackToAnyApplication) {
  DesktopFileAssociations associations = Associations();
  // Here other.desktop has no MimeType line, so xdg-mime has no application to fall back on and
  // reports none as well.
  EXPECT_ALL_SAY(Query(associations), "");
  ASSERT_EQ(associations.Associate(".avi"), 0);
  EXPECT_ALL_SAY(Query(associations), "orvane.desktop");
  ASSERT_EQ(associations.Unassociate(".avi"), 0);
  // No default is set any more. xdg-mime then picks any application that lists the type,
  // which orvane.desktop does; gio and this backend report none.
  const Defaults after = Query(associations);
  EXPECT_EQ(after.ours, "");
  EXPECT_EQ(after.xdg_mime, "orvane.desktop");
  EXPECT_EQ(after.gio, "");
}

// The desktop starts the program from orvane.desktop's Exec line, whatever its path holds.
// (Not a "%": the entry writes it as "%%", as the desktop entry rules say, but GLib looks for
// the program before it undoes that and so finds none.)
TEST_F(DesktopToolsTest, TheDesktopStartsTheProgramWhateverItsPath) {
  const std::string log = folder_.File("started.log");
  // Each name holds something with a meaning of its own to a shell or in an Exec line: spaces,
  // quotes, a backslash, a variable, a command in backquotes, separators, a tab. The program must
  // still be started under exactly that path.
  for (const char* name : {"plain", "my player", "it's \"quoted\"", "back\\slash", "$HOME",
                           "`date`", "a;b&c|d", "tab\there"}) {
    SCOPED_TRACE(name);
    TempFolder data;
    // The entry goes into a folder apart from the oddly named one, because its path is passed to
    // the shell unquoted. A new folder for each name also makes Associate write a new entry with
    // the current program path.
    environment_.data_home = data.Path() + "data";
    environment_.program_path = folder_.Path() + name + "/orv";
    WriteProgram(environment_.program_path,
                 "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + log + "'\n");
    // Removes the previous round's log, which would otherwise end the wait below at once.
    fs::remove(log);
    DesktopFileAssociations associations = Associations();
    ASSERT_EQ(associations.Associate(".avi"), 0);
    Run("gio launch " + associations.OwnDesktopEntryPath() + " /media/a.avi");
    // The launched program may still be running when gio returns, so the log is polled up to 100
    // times, 20 ms apart, about two seconds in all.
    for (int i = 0; i < 100 && TempFolder::Read(log).empty(); ++i) ::usleep(20000);
    EXPECT_EQ(TempFolder::Read(log), environment_.program_path + "|/media/a.avi|");
  }
}

// The package's MIME type for the program's playlists, installed into the data folder: the
// desktop tells a playlist the program wrote from an MPL2 subtitle of the same extension, and
// ticking .mpl makes the program the opener of the playlists only.
TEST_F(DesktopToolsTest, PlaylistsHaveATypeOfTheirOwnApartFromMpl2Subtitles) {
  if (::access("/usr/bin/update-mime-database", X_OK) != 0) {
    GTEST_SKIP() << "update-mime-database is not installed";
  }
  fs::create_directories(folder_.File("data/mime/packages"));
  fs::copy_file(ORV_MIME_PACKAGE, folder_.File("data/mime/packages/orvane.xml"));
  // Builds the type database from the copied package, so that gio can find the new type through
  // the data folder.
  ASSERT_EQ(std::system(("update-mime-database '" + folder_.File("data/mime") + "'").c_str()), 0);
  Playlist playlist;
  playlist.AddPlaylistItem("/media/a.avi", "/media/a.srt");
  // SavePlaylist returns a message, and an empty one means success. The list is written by the
  // program's own code, so the type's rule is checked against real output and not against a
  // sample.
  ASSERT_EQ(SavePlaylist(playlist, folder_.File("list.mpl"), false, PlaylistFileOptions{}), "");
  Write("subtitles.mpl", "[0][25]Hello\n[30][55]World\n");
  Write("late.mpl", "[12][45]Hi\n");
  // The system's database holds the subtitle type that shares the extension.
  system_types_ = true;
  // Cuts the type out of the line gio prints for it. Without such a line the whole output is
  // returned, so the failed comparison shows what gio said.
  const auto type_of = [this](const char* name) {
    const std::string gio = Run("gio info -a standard::content-type " + folder_.File(name));
    const std::string key = "standard::content-type: ";
    const size_t at = gio.find(key);
    return at == std::string::npos
               ? gio
               : gio.substr(at + key.size(), gio.find('\n', at) - at - key.size());
  };
  EXPECT_EQ(type_of("list.mpl"), kPlaylistMimeType);
  EXPECT_EQ(type_of("subtitles.mpl"), "text/x-mpl2");
  EXPECT_EQ(type_of("late.mpl"), "text/x-mpl2");

  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".MPL"), 0);
  EXPECT_EQ(Run(std::string("xdg-mime query default ") + kPlaylistMimeType), "orvane.desktop\n");
  // The subtitle type shares the extension, but the subtitles must keep the opener they have.
  EXPECT_THAT(TempFolder::Read(UserList()), Not(HasSubstr("mpl2")));
  FileHandler handler;
  ASSERT_EQ(associations.GetCurrentHandler(".mpl", handler), 0);
  EXPECT_TRUE(handler.ours);
  EXPECT_EQ(handler.type, kPlaylistMimeType);
  EXPECT_EQ(handler.description, "Orvane playlist");
}

// The entry the package installs, made at build time from the same list of media types.
TEST(InstalledDesktopEntryTest, AnnouncesTheTypesTheProgramWritesItself) {
  // A desktop entry has the same groups and key lines as a mimeapps.list, so the list parser can
  // read it.
  const std::optional<MimeAppsList> installed =
      MimeAppsList::Parse(TempFolder::Read(ORV_INSTALLED_DESKTOP_ENTRY));
  ASSERT_TRUE(installed);
  const std::vector<std::string> types(std::begin(kMediaTypes), std::end(kMediaTypes));
  EXPECT_THAT(installed->Entries("Desktop Entry", "MimeType"), ElementsAreArray(types));
  // The program path is arbitrary here, as only the MimeType lists of the two entries are
  // compared. Their Exec lines differ by design: the installed entry names "orv" alone, the
  // written one the given path.
  const std::optional<MimeAppsList> own = MimeAppsList::Parse(OrvaneDesktopEntry("/o/orv", types));
  ASSERT_TRUE(own);
  EXPECT_EQ(installed->Entries("Desktop Entry", "MimeType"),
            own->Entries("Desktop Entry", "MimeType"));
  EXPECT_EQ(installed->Line("Desktop Entry", "Exec"), "Exec=orv %F");
  EXPECT_EQ(installed->Line("Desktop Entry", "Icon"), "Icon=orvane");
}

// Installed in a data folder, the entry is the one associating uses, and the desktop's tools
// take it for the default.
TEST_F(DesktopToolsTest, TheInstalledEntryServesTheAssociations) {
  Write("share/applications/orvane.desktop", TempFolder::Read(ORV_INSTALLED_DESKTOP_ENTRY));
  // Its Exec line names the program alone, which the desktop finds on the path.
  tool_path_ = folder_.Path() + "bin:/usr/bin:/bin";
  DesktopFileAssociations associations = Associations();
  ASSERT_EQ(associations.Associate(".avi"), 0);
  // With an installed entry found, Associate must add only the default and write no entry of its
  // own.
  EXPECT_FALSE(PathExists(associations.OwnDesktopEntryPath()));
  FileHandler handler;
  ASSERT_EQ(associations.GetCurrentHandler(".avi", handler), 0);
  EXPECT_EQ(handler.program, "Orvane");
  // The command comes from the installed entry and not from environment_.program_path, which shows
  // which of the two is in use.
  EXPECT_EQ(handler.command, "orv %F");
  EXPECT_ALL_SAY(Query(associations), "orvane.desktop");
}

}  // namespace
}  // namespace orv
