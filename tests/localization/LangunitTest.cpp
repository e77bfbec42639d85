/*
 * Writes small .lng files into a temporary program folder and checks how LanguageState loads,
 * looks up, lists and switches languages. A file's name without .lng is the code to load it by.
 * LangText looks in the loaded language and then takes the caller's text, while LangTextFallback
 * tries the English file next. In the list the built-in language comes first, so the files'
 * entries start at index 1. The program folder has to be set before a language is loaded.
 */
#include "localization/Langunit.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

class LangunitTest : public ::testing::Test {
 protected:
  LangunitTest() { state_.SetProgramFolder(folder_.Path()); }
  void Language(const std::string& code, const std::string& text) {
    folder_.Write("lang/" + code + ".lng", text);
  }
  TempFolder folder_;
  LanguageState state_;
};

TEST_F(LangunitTest, WithoutLanguageFilesEveryTextIsBuiltIn) {
  // English loads even with no file behind it, unlike a file that exists and cannot be read.
  EXPECT_TRUE(state_.LoadLanguage("enu"));
  EXPECT_EQ(state_.CurrentLanguage(), "enu");
  EXPECT_EQ(state_.LangText("Main", "300", "&Start"), "&Start");
  EXPECT_EQ(state_.LangTextFallback("Main", "300"), "");
  const LanguageState::LanguageList list = state_.ListLanguages();
  EXPECT_THAT(list.entries, ElementsAre("<magyar>"));
  // "enu" is current but has no entry without its file, so the selection falls on the built-in
  // language.
  EXPECT_EQ(list.selected, 0);
}

TEST_F(LangunitTest, TextsFallBackToEnglishThenToTheBuiltInText) {
  Language(
      "enu",
      "[Playlist]\r\n302=&Save list...\r\n303=Save &relatively\r\n[Main]\r\n101=Media file\r\n");
  // The German file leaves out 302 and gives 303 an empty value, which the two lookups treat
  // differently.
  Language("deu", "[playlist]\r\n303=\r\n[MAIN]\r\n300=Los\r\n");
  ASSERT_TRUE(state_.LoadLanguage("deu"));
  EXPECT_EQ(state_.LangText("Main", "300", "&Start"), "Los");  // sections ignore case
  EXPECT_EQ(state_.LangTextFallback("Playlist", "302"), "&Save list...");
  EXPECT_EQ(state_.LangText("Playlist", "303", "x"), "");  // present and empty
  // An empty value counts as missing here, so the English text is used, where LangText returns the
  // empty text itself.
  EXPECT_EQ(state_.LangTextFallback("Playlist", "303"), "Save &relatively");
  EXPECT_EQ(state_.LangTextFallback("Playlist", "999"), "");
  // Texts read with a built-in default do not fall back to English.
  EXPECT_EQ(state_.LangText("Main", "101", ""), "");

  state_.UnloadLanguage();
  ASSERT_TRUE(state_.LoadLanguage(""));  // the built-in language: no English fallback
  EXPECT_EQ(state_.CurrentLanguage(), "");
  EXPECT_EQ(state_.LangTextFallback("Playlist", "302"), "");
}

TEST_F(LangunitTest, BackslashNBecomesALineFeed) {
  // The file holds a backslash and an n, not a line feed. In "two" it holds two backslashes before
  // the n: the second one joins the n and the first stays, as a backslash does not escape another.
  // The \t is left as written.
  Language("enu", "[S]\r\none=first\\nsecond\r\ntwo=a\\\\nb\r\ntab=a\\tb\r\n");
  state_.LoadLanguage("enu");
  EXPECT_EQ(state_.LangText("S", "one", ""), "first\nsecond");
  EXPECT_EQ(state_.LangText("S", "two", ""), "a\\\nb");
  EXPECT_EQ(state_.LangText("S", "tab", ""), "a\\tb");
  // The caller's own text goes through the same conversion as a text from the file.
  EXPECT_EQ(state_.LangText("S", "missing", "x\\ny"), "x\ny");
}

TEST_F(LangunitTest, ListsLanguagesByFileNameAndSwitchesBetweenThem) {
  Language("enu", "[Lang]\r\nName=English\r\n");
  Language("deu", "[Lang]\r\nName=Deutsch\r\n");
  // With no Name under [Lang], this language is listed by its code.
  Language("xyz", "[Other]\r\n");
#ifdef _WIN32
  const std::string hidden = folder_.Write("lang/hidden.lng", "[Lang]\r\nName=Hidden\r\n");
  ASSERT_TRUE(SetFileAttributesW(testing::FsPath(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
#else
  folder_.Write("lang/.hidden.lng", "[Lang]\r\nName=Hidden\r\n");
#endif
  folder_.Write("lang/readme.txt", "");
  // A folder is left out even when its name ends in .lng, like the hidden file and the one with
  // another extension.
  std::filesystem::create_directories(folder_.File("lang/folder.lng"));
  state_.LoadLanguage("enu");
  const LanguageState::LanguageList list = state_.ListLanguages();
  EXPECT_THAT(list.entries, ElementsAre("<magyar>", "Deutsch", "English", "xyz"));
  EXPECT_THAT(state_.LanguageCodes(), ElementsAre("deu", "enu", "xyz"));
  // Index 0 is the built-in language, so "enu", second among the codes, is entry 2.
  EXPECT_EQ(list.selected, 2);

  EXPECT_FALSE(state_.ChangeLanguage(2));  // already current
  EXPECT_TRUE(state_.ChangeLanguage(1));
  EXPECT_EQ(state_.CurrentLanguage(), "deu");
  EXPECT_TRUE(state_.ChangeLanguage(0));
  EXPECT_EQ(state_.CurrentLanguage(), "");
  // Four entries make 0 to 3 the valid indexes.
  EXPECT_FALSE(state_.ChangeLanguage(7));
}

TEST_F(LangunitTest, AnUnreadableFileLeavesTheBuiltInTexts) {
  std::filesystem::create_directories(folder_.File("lang/bad.lng"));  // a folder: cannot be read
  EXPECT_FALSE(state_.LoadLanguage("bad"));
  // After a failed load the current language is the built-in one, not the code that was asked for.
  EXPECT_EQ(state_.CurrentLanguage(), "");
  EXPECT_EQ(state_.LangText("Main", "300", "&Start"), "&Start");

#ifdef _WIN32
  // A file that another program keeps to itself is listed under its code.
  const std::string held_path = folder_.Write("lang/held.lng", "[Lang]\r\nName=Held\r\n");
  const testing::HeldFile held(held_path, GENERIC_READ, 0);
  ASSERT_TRUE(held);
  EXPECT_FALSE(state_.LoadLanguage("held"));
  EXPECT_EQ(state_.CurrentLanguage(), "");
  // The name inside the file cannot be read, so the code stands in for it; the folder bad.lng is
  // not listed.
  EXPECT_THAT(state_.ListLanguages().entries, ElementsAre("<magyar>", "held"));
#else
  // A FIFO or a device is refused at once, and listed under its code.
  ASSERT_EQ(::mkfifo(folder_.File("lang/fifo.lng").c_str(), 0600), 0);
  ASSERT_TRUE(testing::MakeZeroDevice(folder_.File("lang/zero.lng")));
  // Opening a FIFO with no writer can block and a zero device has no end, so a child process with
  // a time limit keeps a hang out of the test run. Its findings come back as one string: a 0 for
  // each refused load, then the listed entries.
  EXPECT_EQ(testing::RunInChild(
                [this] {
                  std::string outcome = std::to_string(state_.LoadLanguage("fifo")) +
                                        std::to_string(state_.LoadLanguage("zero"));
                  for (const std::string& entry : state_.ListLanguages().entries) {
                    outcome += " " + entry;
                  }
                  return outcome;
                },
                false, std::chrono::seconds(5)),
            "00 <magyar> fifo zero");
#endif
}

TEST(LangunitFolderTest, FindsItsFilesInAFolderNamedOutsideTheAnsiCodePage) {
  TempFolder folder;
  // The name mixes Hungarian, Cyrillic and Japanese letters, which one legacy code page would
  // hardly hold together.
  const std::string program = folder.File("ő-ж-日本") + TempFolder::Delimiter();
  folder.Write("ő-ж-日本/lang/enu.lng", "[Lang]\r\nName=English\r\n[Main]\r\n300=Start\r\n");
  folder.Write("ő-ж-日本/lang/hun.lng", "[Lang]\r\nName=Magyar ő\r\n");
  LanguageState state;
  state.SetProgramFolder(program);
  ASSERT_TRUE(state.LoadLanguage("hun"));
  // The Hungarian file has no [Main] section, so this text shows that the English file was found
  // in the same folder too.
  EXPECT_EQ(state.LangTextFallback("Main", "300"), "Start");
  EXPECT_THAT(state.ListLanguages().entries, ElementsAre("<magyar>", "English", "Magyar ő"));
}

}  // namespace
}  // namespace orv
