// The shipped language files against the texts the program reads: every key read has a text
// in every language, every key written is read, and a translation keeps what the program
// replaces or splits in the English text.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "TextKeyScan.h"
#include "core/IniFile.h"
#include "localization/Langunit.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ScanSource;
using testing::TableColumn;
using testing::TempFolder;
using testing::TextKey;
using testing::TextKeyScan;

// The windows that walk a table of their texts.
const std::vector<TableColumn> kTables = {
    {"src/app/MainUnit.cpp", "row.section", "kMainTexts", 0},
    {"src/app/MainUnit.cpp", "row.key", "kMainTexts", 1},
    {"src/app/MainUnit.cpp", "tab_keys[tab]", "tab_keys", 0},
    {"src/settings/ui/SettingsUnit.cpp", "row.key", "kTexts", 0},
    {"src/playback/ui/ControlStrip.cpp", "row.section", "kStripTexts", 0},
    {"src/playback/ui/ControlStrip.cpp", "row.key", "kStripTexts", 1},
};

// The look-ups themselves hand their caller's section and key on.
bool DefinesTheLookUps(const fs::path& file) {
  const std::string name = file.filename().string();
  return file.parent_path().filename() == "localization" ? name.starts_with("Langunit.")
                                                         : name.starts_with("Translation.");
}

TextKeyScan ScanProgram() {
  TextKeyScan scan;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(ORV_SOURCE_DIR "/src")) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    if (DefinesTheLookUps(file)) continue;
    // Names with "/" on every system, as the table names them.
    const std::string name = fs::relative(file, ORV_SOURCE_DIR).generic_string();
    ScanSource(name, TempFolder::Read(file.string()), kTables, scan);
  }
  return scan;
}

const TextKeyScan& Program() {
  static const TextKeyScan scan = ScanProgram();
  return scan;
}

std::vector<std::string> LanguageFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ORV_SOURCE_DIR "/lang")) {
    if (entry.path().extension() == ".lng") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(TextKeyScanTest, ReadsLiteralsAndTableColumnsAndReportsWhatItCannotRead) {
  const std::string source = R"(
    // LangText("Commented", "1", "") is no call.
    const char* names[] = {"7", "8"};
    const Row kRows[] = {
        {"Main", "102", [](W& w) { return T{w.a}; }},
        {"Playlist", "200", [](W& w) { return T{w.b->header(), 0}; }},
    };
    void Apply() {
      setWindowTitle(FromBytes(LangText("Shutdown", "100", ToBytes(windowTitle()))));
      TranslateComponent({lv->header(), kColumn}, "FileAssoc",
                         "110");
      for (const Row& row : kRows) TranslateComponent(row.target(*this), row.section, row.key);
      for (int i = 0; i < 2; ++i) LangTextFallback("Tabs", names[i]);
      const std::string s = LangText("Errors", key, "");
      TranslatedTextLike("No", "1");
    }
  )";
  const std::vector<TableColumn> tables = {{"Window.cpp", "row.section", "kRows", 0},
                                           {"Window.cpp", "row.key", "kRows", 1},
                                           {"Window.cpp", "names[i]", "names", 0}};
  TextKeyScan scan;
  ScanSource("src/ui/Window.cpp", source, tables, scan);
  EXPECT_THAT(scan.keys, ElementsAre(TextKey{"FileAssoc", "110"}, TextKey{"Main", "102"},
                                     TextKey{"Playlist", "200"}, TextKey{"Shutdown", "100"},
                                     TextKey{"Tabs", "7"}, TextKey{"Tabs", "8"}));
  EXPECT_THAT(scan.unreadable,
              ElementsAre("src/ui/Window.cpp:14: LangText(\"Errors\", key, \"\")"));

  // The same table expression in another file, or a table that is not there, is unreadable.
  TextKeyScan other;
  ScanSource("src/ui/Other.cpp", source, tables, other);
  EXPECT_EQ(other.unreadable.size(), 3u);
  TextKeyScan missing;
  ScanSource("src/ui/Window.cpp", "void F() { LangText(\"A\", names[i], \"\"); }", tables, missing);
  EXPECT_EQ(missing.unreadable.size(), 1u);
}

TEST(TextKeysTest, EveryLookUpInTheProgramIsRead) {
  EXPECT_THAT(Program().unreadable, IsEmpty())
      << "a text look-up whose section or key is neither a literal nor a listed table column";
  // One pair from each way of reading: a literal, each table, the tab titles.
  for (const TextKey& key :
       {TextKey{"Shutdown", "101"}, TextKey{"Playlist", "303"}, TextKey{"Settings", "226"},
        TextKey{"Main", "110"}, TextKey{"ControlStrip", "209"}}) {
    EXPECT_TRUE(Program().keys.contains(key)) << key.first << " " << key.second;
  }
}

class LanguageFileTest : public ::testing::TestWithParam<std::string> {
 protected:
  static std::string Path(const std::string& name) {
    return std::string(ORV_SOURCE_DIR "/lang/") + name;
  }
  const IniFile file_{Path(GetParam())};
};

TEST_P(LanguageFileTest, HasATextForEveryKeyTheProgramReads) {
  for (const auto& [section, key] : Program().keys) {
    EXPECT_NE(file_.ReadString(section, key, ""), "") << "no text for [" << section << "] " << key;
  }
  EXPECT_NE(file_.ReadString("Lang", "Name", ""), "");
}

TEST_P(LanguageFileTest, HoldsNoKeyThatNothingReads) {
  std::set<TextKey> read;
  for (const auto& [section, key] : Program().keys) read.emplace(Lower(section), Lower(key));
  read.emplace("lang", "name");
  for (const std::string& section : file_.ReadSections()) {
    for (const std::string& key : file_.ReadSection(section)) {
      EXPECT_TRUE(read.contains({Lower(section), Lower(key)}))
          << "[" << section << "] " << key << " is read by nothing";
    }
  }
}

// Stored like the settings file: no byte-order mark, lines ending in CR LF, UTF-8 text.
TEST_P(LanguageFileTest, IsStoredAsUtf8WithCrLf) {
  const std::string bytes = TempFolder::Read(Path(GetParam()));
  EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
    }
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  // Each lead byte and its continuation bytes, walked by hand: a pattern over the whole file
  // recurses once per character and runs out of stack on a long file.
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const size_t length = byte < 0x80                    ? 1
                          : byte >= 0xC2 && byte <= 0xDF ? 2
                          : byte >= 0xE0 && byte <= 0xEF ? 3
                          : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                         : 0;
    ASSERT_NE(length, 0u) << "not UTF-8 at " << i;
    ASSERT_LE(i + length, bytes.size()) << "not UTF-8 at " << i;
    for (size_t k = 1; k < length; ++k) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i + k]) & 0xC0, 0x80) << "not UTF-8 at " << i;
    }
    i += length;
  }
}

// What the program replaces, splits or links in a text must survive its translation.
TEST_P(LanguageFileTest, KeepsTheMarkersOfTheEnglishText) {
  const IniFile english(Path("enu.lng"));
  const auto count = [](const std::string& text, const std::string& marker) {
    size_t n = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
      ++n;
    }
    return n;
  };
  const std::regex link("href=\"[^\"]*\"");
  for (const auto& [section, key] : Program().keys) {
    const std::string theirs = english.ReadString(section, key, "");
    const std::string ours = file_.ReadString(section, key, "");
    const std::string name = "[" + section + "] " + key + "=" + ours;
    for (const char* marker : {"%s", "%e", "%v", "%m", "%l", "\\n", "|", "<b>", "<br>"}) {
      EXPECT_EQ(count(ours, marker), count(theirs, marker)) << name << ": " << marker;
    }
    // One accelerator where English has one ("&&" is a plain "&").
    const auto accelerators = [&](const std::string& text) {
      return count(text, "&") - 2 * count(text, "&&");
    };
    EXPECT_EQ(accelerators(ours), accelerators(theirs)) << name << ": accelerator";
    std::smatch ours_link, theirs_link;
    if (std::regex_search(theirs, theirs_link, link)) {
      EXPECT_TRUE(std::regex_search(ours, ours_link, link) && ours_link[0] == theirs_link[0])
          << name;
    }
  }
  // The names of the five priority classes, one per slider position.
  EXPECT_EQ(count(file_.ReadString("Settings", "257", ""), ","), 4u);
}

std::string CodeOf(const ::testing::TestParamInfo<std::string>& file) {
  return file.param.substr(0, file.param.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFileTest, ::testing::ValuesIn(LanguageFiles()), CodeOf);

TEST(ShippedLanguagesTest, AreListedAfterTheBuiltInLanguageInNameOrder) {
  TempFolder folder;
  for (const std::string& name : LanguageFiles()) {
    folder.Write("lang/" + name, TempFolder::Read(std::string(ORV_SOURCE_DIR "/lang/") + name));
  }
  LanguageState state;
  state.SetProgramFolder(folder.Path());
  ASSERT_TRUE(state.LoadLanguage("deu"));
  const LanguageState::LanguageList list = state.ListLanguages();
  EXPECT_THAT(list.entries, ElementsAre("<magyar>", "Deutsch", "English"));
  EXPECT_EQ(list.selected, 1);
  EXPECT_THAT(state.LanguageCodes(), ElementsAre("deu", "enu"));
}

}  // namespace
}  // namespace orv
