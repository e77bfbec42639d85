// The file-type rules on the system's own registry, under a scratch key of the current user
// that the test removes again.
#include "settings/win32/WindowsRegistry.h"

#include <string>

#include <gtest/gtest.h>

#include "settings/Shellunit.h"

namespace orv {
namespace {

// Runs the registry functions and RegistryFileAssociations against HKEY_CURRENT_USER, with each
// test's keys under a prefix that SetUp builds and TearDown deletes. SetUp creates no key itself,
// so keys appear with a test's first write. Read opens a second registry object on the same
// prefix, so it sees what was stored, not what the test's own object might remember.
class WindowsRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; the tick count keeps a
    // reused id from meeting keys that an aborted run left behind.
    prefix_ = "Software\\Orvane tests\\" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(::GetTickCount64());
  }
  void TearDown() override {
    // Widening char by char is right only while the prefix is plain ASCII, as SetUp builds it.
    const std::wstring key(prefix_.begin(), prefix_.end());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  }
  std::string Read(const std::string& key, const std::string& name) {
    std::string text = "(unread)";
    const int status = WindowsRegistry(HKEY_CURRENT_USER, prefix_).ReadValue(key, name, text);
    // Status and text share one string, so a single comparison checks both; "(unread)" survives
    // only if the read left the text alone.
    return status == 0 ? text : "status " + std::to_string(status) + " " + text;
  }

  std::string prefix_;
};

TEST_F(WindowsRegistryTest, BehavesAsTheRulesExpect) {
  WindowsRegistry registry(HKEY_CURRENT_USER, prefix_);
  ASSERT_EQ(RegWriteKeyValue(registry, "AviFile\\Shell", "Orv.exe", "x"), 0);
  std::string text = "stale";
  EXPECT_EQ(RegReadKeyValue(registry, "avifile\\SHELL", "ORV.EXE", text), 0);
  EXPECT_EQ(text, "x");
  // An open key empties the text before the value is missed; a missing key leaves it alone.
  text = "stale";
  // The key "avifile" exists only as the parent of "Shell", so it opens but has no default value.
  EXPECT_EQ(RegReadKeyValue(registry, "avifile", "", text), kRegistryNotFound);
  EXPECT_EQ(text, "");
  text = "stale";
  EXPECT_EQ(RegReadKeyValue(registry, "nokey", "", text), kRegistryNotFound);
  EXPECT_EQ(text, "stale");
  // Deleting reports the opening of the key only.
  EXPECT_EQ(RegDeleteKeyValue(registry, "avifile\\shell", "missing"), 0);
  EXPECT_EQ(RegDeleteKeyValue(registry, "nokey", ""), kRegistryNotFound);
  EXPECT_EQ(RegDeleteKeyValue(registry, "AVIFILE\\shell", "orv.exe"), 0);
  // A deletion's 0 does not prove that the value went, so it is read again.
  EXPECT_EQ(RegReadKeyValue(registry, "avifile\\shell", "orv.exe", text), kRegistryNotFound);
}

TEST_F(WindowsRegistryTest, TextsOutsideTheAnsiCodePageKeepEveryCharacter) {
  WindowsRegistry registry(HKEY_CURRENT_USER, prefix_);
  // No single legacy code page holds the Hungarian, Cyrillic and Japanese letters together. The
  // read below also changes the case of ő and é, so matching must fold more than ASCII.
  const std::string text = "\"C:\\Lejátszó\\Фильмы\\日本\\orv.exe\" \"%1\"";
  ASSERT_EQ(registry.WriteValue("Típus ő", "név", text), 0);
  std::string back;
  ASSERT_EQ(registry.ReadValue("típus Ő", "NÉV", back), 0);
  EXPECT_EQ(back, text);
}

TEST_F(WindowsRegistryTest, AssociateAndUnassociateGiveTheOtherPlayerBack) {
  WindowsRegistry registry(HKEY_CURRENT_USER, prefix_);
  const std::string other = "\"C:\\Other\\player.exe\" /play \"%1\"";
  // The other player's chain: the extension names a class, the class's shell key names the verb
  // Play, and that verb's command is the handler.
  ASSERT_EQ(registry.WriteValue(".mkv", "", "Other.mkv"), 0);
  ASSERT_EQ(registry.WriteValue("Other.mkv", "", "Matroska video"), 0);
  ASSERT_EQ(registry.WriteValue("Other.mkv\\shell", "", "Play"), 0);
  ASSERT_EQ(registry.WriteValue("Other.mkv\\shell\\Play\\command", "", other), 0);

  RegistryFileAssociations associations(registry, "C:\\Program Files\\Orvane ő\\orv.exe");
  FileHandler handler;
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_FALSE(handler.ours);
  EXPECT_EQ(handler.command, other);

  ASSERT_EQ(associations.Associate(".MKV"), 0);
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_TRUE(handler.ours);
  EXPECT_EQ(handler.command, "\"C:\\Program Files\\Orvane ő\\orv.exe\" \"%1\"");
  EXPECT_EQ(handler.description, "Matroska video");

  ASSERT_EQ(associations.Unassociate(".mkv"), 0);
  ASSERT_EQ(associations.GetCurrentHandler(".mkv", handler), 0);
  EXPECT_FALSE(handler.ours);
  EXPECT_EQ(handler.command, other);
  EXPECT_EQ(Read("Other.mkv\\shell", ""), "Play");
  // The empty text after the status, not "(unread)", shows that the read emptied it before missing
  // the value.
  EXPECT_EQ(Read("Other.mkv\\shell\\open\\command", "orv.exe"), "status 2 ");
}

}  // namespace
}  // namespace orv
