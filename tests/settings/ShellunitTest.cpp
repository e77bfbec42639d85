/*
 * Tests taking over file types in the registry and giving them back, on a registry held in memory
 * that can be told to fail. Associate follows an extension to its type, writes the program's verb,
 * command and icon there and saves what it replaces in values named "orv.exe"; Unassociate puts
 * the saved verb and command back. GetCurrentHandler walks the same way from extension to type,
 * verb and command. RegistryFileAssociations wraps these for one program path and tells whether
 * the handler found is that program. Most checks compare single values or the whole dump before
 * and after.
 */
#include "settings/Shellunit.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/Registry.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr char kProgram[] = "C:\\Program Files\\x\\orv.exe";
constexpr char kQuoted[] = "\"C:\\Program Files\\x\\orv.exe\"";
// The shell puts the file's path in place of %1. Both parts are quoted because blanks, as in
// "Program Files", would otherwise split them.
constexpr char kCommand[] = "\"C:\\Program Files\\x\\orv.exe\" \"%1\"";
constexpr char kOther[] = "\"C:\\Other\\player.exe\" /play \"%1\"";

TEST(MemoryRegistryTest, KeysAndValueNamesIgnoreCase) {
  MemoryRegistry registry;
  ASSERT_EQ(RegWriteKeyValue(registry, "AviFile\\Shell", "Orv.exe", "x"), 0);
  std::string text = "stale";
  EXPECT_EQ(RegReadKeyValue(registry, "avifile\\SHELL", "ORV.EXE", text), 0);
  EXPECT_EQ(text, "x");
  // Writing creates the keys on the way, without values.
  EXPECT_TRUE(registry.KeyExists("AVIFILE"));
  text = "stale";
  EXPECT_EQ(RegReadKeyValue(registry, "avifile", "", text), kRegistryNotFound);
  EXPECT_EQ(text, "");  // an open key empties the text before the value is missed
  text = "stale";
  EXPECT_EQ(RegReadKeyValue(registry, "nokey", "", text), kRegistryNotFound);
  EXPECT_EQ(text, "stale");  // a key that cannot be opened leaves it alone
}

TEST(MemoryRegistryTest, DeleteReportsOpeningTheKeyOnly) {
  MemoryRegistry registry;
  registry.CreateKey("k");
  // Deleting a value that is not there counts as success; a status other than 0 here means that
  // the key could not be opened.
  EXPECT_EQ(RegDeleteKeyValue(registry, "k", "missing"), 0);
  EXPECT_EQ(RegDeleteKeyValue(registry, "nokey", ""), kRegistryNotFound);
  ASSERT_EQ(RegWriteKeyValue(registry, "k", "v", "1"), 0);
  EXPECT_EQ(RegDeleteKeyValue(registry, "K", "V"), 0);
  EXPECT_EQ(registry.Value("k", "v"), std::nullopt);
}

TEST(MemoryRegistryTest, ChosenWritesFail) {
  MemoryRegistry registry;
  // Writes are counted from 1 and the failure happens once: the write to "b" fails, the one to "c"
  // goes through. The failure set by key below has its own status and ignores case.
  registry.FailNthWrite(2, EACCES);
  registry.FailWritesTo("Locked\\Key", 5);
  EXPECT_EQ(RegWriteKeyValue(registry, "a", "", "1"), 0);
  EXPECT_EQ(RegWriteKeyValue(registry, "b", "", "2"), EACCES);
  EXPECT_EQ(RegWriteKeyValue(registry, "c", "", "3"), 0);
  EXPECT_EQ(RegWriteKeyValue(registry, "locked\\key", "", "4"), 5);
  // The dump shows a value as key, name in brackets and text; empty brackets stand for the default
  // value. The failed writes left nothing in it.
  EXPECT_THAT(registry.Dump(), ElementsAre("a\\[]=1", "c\\[]=3"));
  // Failed writes are counted too, so this is the number of attempts.
  EXPECT_EQ(registry.WriteCount(), 4);
}

// Another player's type: a ProgID with a description, an icon, the verb Play and its command.
void InstallOtherPlayer(MemoryRegistry& registry, const std::string& verb) {
  registry.WriteValue(".mkv", "", "Other.mkv");
  registry.WriteValue("Other.mkv", "", "Matroska video");
  registry.WriteValue("Other.mkv\\DefaultIcon", "", "C:\\Other\\player.exe,1");
  // The command below lies under "open" whatever verb is given here. Associate writes to that key,
  // so there is an old command for it to save.
  registry.WriteValue("Other.mkv\\shell", "", verb);
  registry.WriteValue("Other.mkv\\shell\\open\\command", "", kOther);
}

TEST(ShellunitTest, AnExtensionWithoutKeysGetsAWholeType) {
  MemoryRegistry registry;
  ASSERT_EQ(Associate(registry, ".avi", kCommand, kQuoted), 0);
  // The type's name is the extension without its dot plus "file". The icon gets an empty saved
  // value, while the verb and the command get none, since there was no old one to put back.
  EXPECT_THAT(registry.Dump(), UnorderedElementsAreArray(std::vector<std::string>{
                                   ".avi\\[]=avifile",
                                   "avifile\\[]=Media file",
                                   std::string("avifile\\DefaultIcon\\[]=") + kQuoted,
                                   "avifile\\DefaultIcon\\[orv.exe]=",
                                   "avifile\\shell\\[]=open",
                                   "avifile\\shell\\open\\[]=",
                                   std::string("avifile\\shell\\open\\command\\[]=") + kCommand,
                               }));
  std::string command, description;
  // The lookup finds the type although the extension is written in capitals.
  EXPECT_EQ(GetCurrentHandler(registry, ".AVI", command, description), 0);
  EXPECT_EQ(command, kCommand);
  EXPECT_EQ(description, "Media file");

  // Unassociating a command that replaced nothing leaves an empty command behind.
  ASSERT_EQ(Unassociate(registry, ".avi"), 0);
  EXPECT_EQ(registry.Value("avifile\\shell\\open\\command", ""), "");
  EXPECT_EQ(registry.Value("avifile\\shell\\open\\command", "orv.exe"), std::nullopt);
  EXPECT_EQ(registry.Value("avifile\\DefaultIcon", ""), "");
  EXPECT_EQ(registry.Value(".avi", ""), "avifile");  // the type itself stays
}

TEST(ShellunitTest, AnotherPlayersVerbAndCommandComeBack) {
  MemoryRegistry registry;
  InstallOtherPlayer(registry, "Play");
  // Taken before the association, so that the whole registry can be compared after it is undone,
  // not just the values touched.
  const std::vector<std::string> before = registry.Dump();

  ASSERT_EQ(Associate(registry, ".mkv", kCommand, kQuoted), 0);
  // The default verb moves from "Play" to "open" so that a double click runs the command written
  // there; the old verb waits in the saved value.
  EXPECT_EQ(registry.Value("Other.mkv\\shell", ""), "open");
  EXPECT_EQ(registry.Value("Other.mkv\\shell", "orv.exe"), "Play");
  EXPECT_EQ(registry.Value("Other.mkv\\shell\\open\\command", ""), kCommand);
  EXPECT_EQ(registry.Value("Other.mkv\\shell\\open\\command", "orv.exe"), kOther);
  EXPECT_EQ(registry.Value("Other.mkv\\DefaultIcon", "orv.exe"), "C:\\Other\\player.exe,1");
  // A type that has a description keeps it; "Media file" is for one that has none.
  EXPECT_EQ(registry.Value("Other.mkv", ""), "Matroska video");

  ASSERT_EQ(Unassociate(registry, ".mkv"), 0);
  // Everything is back but the saved icon, which stays, and the open key Associate made.
  std::vector<std::string> expected = before;
  expected.push_back("Other.mkv\\DefaultIcon\\[orv.exe]=C:\\Other\\player.exe,1");
  expected.push_back("Other.mkv\\shell\\open\\[]=");
  EXPECT_THAT(registry.Dump(), UnorderedElementsAreArray(expected));
}

TEST(ShellunitTest, TheOpenVerbInAnyCaseIsKept) {
  for (const char* verb : {"OPEN", "open", "Open"}) {
    SCOPED_TRACE(verb);
    MemoryRegistry registry;
    InstallOtherPlayer(registry, verb);
    ASSERT_EQ(Associate(registry, ".mkv", kCommand, ""), 0);
    // The verb keeps its spelling because registry names ignore case: "OPEN" already leads to the
    // open key. Nothing is replaced, so nothing is saved.
    EXPECT_EQ(registry.Value("Other.mkv\\shell", ""), verb);
    EXPECT_EQ(registry.Value("Other.mkv\\shell", "orv.exe"), std::nullopt);
    // No icon given: the icon is not touched.
    EXPECT_EQ(registry.Value("Other.mkv\\DefaultIcon", "orv.exe"), std::nullopt);
    ASSERT_EQ(Unassociate(registry, ".mkv"), 0);
    // Without a saved verb, undoing the association must leave the verb as it stands, not empty
    // it.
    EXPECT_EQ(registry.Value("Other.mkv\\shell", ""), verb);
  }
}

TEST(ShellunitTest, AnEmptyVerbIsSavedAndRestored) {
  MemoryRegistry registry;
  InstallOtherPlayer(registry, "");
  ASSERT_EQ(Associate(registry, ".mkv", kCommand, kQuoted), 0);
  // An empty saved verb differs from none at all: the first is put back, the second means that the
  // verb was not changed. After the undo the saved value is gone.
  EXPECT_EQ(registry.Value("Other.mkv\\shell", "orv.exe"), "");
  ASSERT_EQ(Unassociate(registry, ".mkv"), 0);
  EXPECT_EQ(registry.Value("Other.mkv\\shell", ""), "");
  EXPECT_EQ(registry.Value("Other.mkv\\shell", "orv.exe"), std::nullopt);
}

TEST(ShellunitTest, CurrentHandlerFollowsTheVerb) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> values;  // key, default value
    int status;
    std::string command;
    std::string description;
  };
  // The description is filled as soon as the type is open, so "Desc" comes back even though the
  // lookup then fails. With the verb "play", a command under "open" is no substitute: only the
  // command of the named verb counts.
  const std::vector<Case> cases = {
      {"no extension key", {}, kRegistryNotFound, "", ""},
      {"no type key", {{".x", "xfile"}}, kRegistryNotFound, "", ""},
      {"type without shell", {{".x", "xfile"}, {"xfile", "Desc"}}, kRegistryNotFound, "", "Desc"},
      {"verb without command",
       {{".x", "xfile"}, {"xfile\\shell", "play"}, {"xfile\\shell\\open\\command", "c"}},
       kRegistryNotFound,
       "",
       ""},
      {"the verb's command",
       {{".x", "xfile"}, {"xfile\\shell", "play"}, {"xfile\\shell\\play\\command", "p \"%1\""}},
       0,
       "p \"%1\"",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry registry;
    // Writing a value also creates the keys above it, so the later cases have an "xfile" key
    // without a description.
    for (const auto& [key, value] : c.values) registry.WriteValue(key, "", value);
    std::string command, description;
    EXPECT_EQ(GetCurrentHandler(registry, ".x", command, description), c.status);
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(description, c.description);
  }
  // A shell key without a default value counts as no handler.
  MemoryRegistry registry;
  registry.WriteValue(".x", "", "xfile");
  // The open and command keys exist here but no verb names them, and the lookup does not assume
  // "open".
  registry.CreateKey("xfile\\shell\\open\\command");
  std::string command, description;
  EXPECT_EQ(GetCurrentHandler(registry, ".x", command, description), kRegistryNotFound);
  // Any other failure is passed on.
  registry.FailReadsOf(".x", EACCES);
  // The status must come through unchanged, so that a caller can tell a refused read from an
  // extension nobody handles.
  EXPECT_EQ(GetCurrentHandler(registry, ".x", command, description), EACCES);
}

TEST(ShellunitTest, AFailingStepEndsWithItsStatus) {
  struct Case {
    const char* failing_key;
    int status;  // of Associate
  };
  // The icon's keys do not count; every other write does.
  const std::vector<Case> cases = {
      {".avi", 5},
      {"avifile", 5},
      {"avifile\\DefaultIcon", 0},
      {"avifile\\shell", 5},
      {"avifile\\shell\\open", 5},
      {"avifile\\shell\\open\\command", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_key);
    MemoryRegistry registry;
    registry.FailWritesTo(c.failing_key, 5);
    EXPECT_EQ(Associate(registry, ".avi", kCommand, kQuoted), c.status);
    if (c.status == 0) {
      EXPECT_EQ(registry.Value("avifile\\shell\\open\\command", ""), kCommand);
    }
  }
  MemoryRegistry registry;
  InstallOtherPlayer(registry, "Play");
  ASSERT_EQ(Associate(registry, ".mkv", kCommand, kQuoted), 0);
  // Set after the association has succeeded, so the saved values are in place and only the undo
  // meets the failure.
  registry.FailWritesTo("Other.mkv\\shell\\open\\command", EACCES);
  // The command is put back before the verb, and a failure stops there. The saved verb therefore
  // remains, and a later call can still finish the work.
  EXPECT_EQ(Unassociate(registry, ".mkv"), EACCES);
  // The verb is left to the next attempt, as is the saved command.
  EXPECT_EQ(registry.Value("Other.mkv\\shell", "orv.exe"), "Play");
  EXPECT_EQ(Unassociate(registry, ".nokey"), kRegistryNotFound);
}

TEST(RegistryFileAssociationsTest, HandlerAndOwnership) {
  MemoryRegistry registry;
  InstallOtherPlayer(registry, "open");
  int notified = 0;
  RegistryFileAssociations associations(registry, kProgram, [&notified] { ++notified; });
  FileHandler handler;
  // Preset to the wrong answer, so the lookup has to write the field itself.
  handler.ours = true;
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  // The name is the last part of the program's path in the command; the quotes, the folder and the
  // "/play" argument are dropped.
  EXPECT_EQ(handler.program, "player.exe");
  EXPECT_EQ(handler.description, "Matroska video");
  EXPECT_FALSE(handler.ours);

  ASSERT_EQ(associations.Associate(".mkv"), 0);
  // Command and icon are built from the plain program path given to the constructor: quoted for
  // the icon, and followed by a quoted %1 for the command.
  EXPECT_EQ(registry.Value("Other.mkv\\shell\\open\\command", ""), kCommand);
  EXPECT_EQ(registry.Value("Other.mkv\\DefaultIcon", ""), kQuoted);
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_EQ(handler.program, "orv.exe");
  EXPECT_TRUE(handler.ours);
  // The same program written in another case is still this one; another folder is not.
  registry.WriteValue("Other.mkv\\shell\\open\\command", "",
                      "\"c:\\PROGRAM FILES\\X\\ORV.EXE\" \"%1\"");
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_TRUE(handler.ours);
  // The file name is the same but the folder is not, so another copy of the program does not count
  // as this one.
  registry.WriteValue("Other.mkv\\shell\\open\\command", "", "\"C:\\y\\orv.exe\" \"%1\"");
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_FALSE(handler.ours);

  handler.command = "stale";
  EXPECT_EQ(associations.GetCurrentHandler(".none", handler), kRegistryNotFound);
  // A failed lookup also clears the handler, so a caller that reuses one object for several rows
  // does not show the previous row's command.
  EXPECT_EQ(handler.command, "");
  associations.NotifyAssociationsChanged();
  EXPECT_EQ(notified, 1);
  // The callback may be left out; notifying then has to do nothing rather than call an empty
  // function.
  RegistryFileAssociations(registry, kProgram).NotifyAssociationsChanged();  // no callback
}

// What a file types dialog's OK does with its rows: only rows whose state changes write.
TEST(RegistryFileAssociationsTest, AlreadyAssociatedRowsWriteNothing) {
  MemoryRegistry registry;
  RegistryFileAssociations associations(registry, kProgram);
  for (const char* ext : {".avi", ".mpg", ".mov"}) ASSERT_EQ(associations.Associate(ext), 0);
  // Taken after the associations are made, so the comparison at the end covers the lookups alone.
  // They must report the rows as ours without writing.
  const int writes = registry.WriteCount();
  for (const char* ext : {".avi", ".mpg", ".mov"}) {
    FileHandler handler;
    ASSERT_EQ(associations.GetCurrentHandler(ext, handler), 0);
    EXPECT_TRUE(handler.ours);
  }
  EXPECT_EQ(registry.WriteCount(), writes);
  EXPECT_EQ(registry.DeleteCount(), 0);
}

TEST(RegistryFileAssociationsTest, AFailedWriteLeavesTheOtherRowsAssociated) {
  MemoryRegistry registry;
  RegistryFileAssociations associations(registry, kProgram);
  registry.FailNthWrite(1, EACCES);  // the first write of the first row
  std::vector<int> statuses;
  for (const char* ext : {".avi", ".mpg", ".mov"}) statuses.push_back(associations.Associate(ext));
  // The failure strikes once and ends only the first association; the two after it start afresh
  // and go through.
  EXPECT_THAT(statuses, ElementsAre(EACCES, 0, 0));
  FileHandler handler;
  // The extension's very first write failed and nothing was written after it, so the lookup finds
  // no handler there.
  EXPECT_EQ(associations.GetCurrentHandler(".avi", handler), kRegistryNotFound);
  EXPECT_EQ(associations.GetCurrentHandler(".mov", handler), 0);
  EXPECT_TRUE(handler.ours);
}

}  // namespace
}  // namespace orv
