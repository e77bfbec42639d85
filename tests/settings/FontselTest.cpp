/*
 * Checks font listing and lookup against the fonts the system really has: the installed ones on
 * Windows, those fontconfig reports elsewhere. A list is filled first and its names are then
 * looked up as files, so the two functions must agree on the names. Where an exact list is needed,
 * a TempFolder holds the fonts and PrivateFontConfig points the process at it until the test ends.
 * The fontconfig tests need the DejaVu fonts in kDejaVuFolder, both as installed fonts and as
 * material to copy.
 */
#include "settings/Fontsel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include "TempFolder.h"
#endif

namespace orv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
namespace fs = std::filesystem;

// Names equal but for case count as equal here, so std::is_sorted accepts them in either order.
bool CaseInsensitiveBefore(const std::string& a, const std::string& b) {
  const auto lower = [](std::string s) {
    // The cast to unsigned char comes first because std::tolower is undefined for negative values
    // other than EOF, which bytes above 0x7F become where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  return lower(a) < lower(b);
}

#ifdef _WIN32
// A path made from plain char on Windows is read in the system's narrow encoding; char8_t makes it
// read as UTF-8, so names beyond ASCII reach the right file.
fs::path Utf8Path(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

TEST(FontselTest, TheInstalledTrueTypeFontsAreListedWithFilesThatExist) {
  // The entry put in beforehand shows that the list is replaced, not added to.
  std::vector<std::string> truetype = {"stale"};
  ASSERT_TRUE(ListFonts(truetype, true));
  ASSERT_THAT(truetype, Not(::testing::IsEmpty()));
  EXPECT_THAT(truetype, Not(Contains("stale")));
  EXPECT_TRUE(std::is_sorted(truetype.begin(), truetype.end(), CaseInsensitiveBefore));
  EXPECT_EQ(std::adjacent_find(truetype.begin(), truetype.end()), truetype.end());
  for (const std::string& name : truetype) {
    const std::string file = FontFileOf(name);
    // A bare name from the registry has neither a backslash nor a colon, so finding one shows that
    // a folder or a drive was put in front of it.
    EXPECT_NE(file.find_first_of("\\:"), std::string::npos) << name << ": " << file;
    EXPECT_EQ(Utf8Path(file).extension(), ".ttf") << name << ": " << file;
    EXPECT_TRUE(fs::is_regular_file(Utf8Path(file))) << name << ": " << file;
  }

  std::vector<std::string> all;
  ASSERT_TRUE(ListFonts(all, false));
  for (const std::string& name : truetype) EXPECT_THAT(all, Contains(name));
  for (const char* unknown : {"", "No Such Font (TrueType)"}) {
    EXPECT_EQ(FontFileOf(unknown), "") << unknown;
  }
}

TEST(FontselTest, TheFontsFolderIsTheSystems) {
  const std::string folder = FontsFolder("");
  EXPECT_TRUE(fs::is_directory(Utf8Path(folder))) << folder;
  EXPECT_EQ(Utf8Path(folder).filename(), "Fonts") << folder;
}
#else
// fontconfig is the font catalogue of Linux.
using testing::TempFolder;

const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// Reads four bytes with the highest first, as font files store numbers: 00 01 00 00 gives 65536.
// The cast keeps a byte such as 0xE9 from being sign-extended over the bytes already read.
uint32_t Get32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
// Overwrites four bytes that must already be there; the string is not lengthened. The shift runs
// 24, 16, 8, 0, so the highest byte lands first and Get32 reads the same value back.
void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i) & 0xFF);
}

// A TrueType collection of the given single fonts, in that order: each font follows the header
// whole, its table offsets moved by where it now begins.
std::string Collection(const std::vector<std::string>& fonts) {
  std::string bytes = "ttcf";
  // The length is given because the literal starts with a zero byte, which would otherwise end the
  // string before its first character.
  bytes += std::string("\x00\x01\x00\x00", 4);
  // Room for the font count at byte 8 and one offset per font from byte 12 on, so two fonts make a
  // header of 20 bytes.
  bytes += std::string(4 + 4 * fonts.size(), '\0');
  Put32(bytes, 8, static_cast<uint32_t>(fonts.size()));
  for (size_t f = 0; f < fonts.size(); ++f) {
    // Rounds the length up to a multiple of four, 21 to 24 for example. Tables that were aligned
    // in the single font then stay aligned after the move.
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    const auto base = static_cast<uint32_t>(bytes.size());
    Put32(bytes, 12 + 4 * f, base);
    std::string font = fonts[f];
    const size_t tables =
        static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]);
    for (size_t t = 0; t < tables; ++t) {
      const size_t record = 12 + 16 * t;
      // A table record has 16 bytes and holds its offset at byte 8. In a collection that offset
      // counts from the start of the whole file: a table at 300 in a font that begins at 20 is
      // found at 320.
      Put32(font, record + 8, Get32(font, record + 8) + base);
    }
    bytes += font;
  }
  return bytes;
}

// Points fontconfig at a configuration of its own for the life of the object, with `fonts`
// as the only font folder.
class PrivateFontConfig {
 public:
  // The cache lies in the same temporary folder, so the user's own font cache is not involved.
  // Later calls must heed the variable as it stands then, because tests in one process change it
  // between them.
  explicit PrivateFontConfig(const TempFolder& folder) : fonts_(folder.File("fonts/")) {
    fs::create_directories(fonts_);
    const std::string conf = folder.Write(
        "fonts.conf",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig><dir>" +
            fonts_ + "</dir><cachedir>" + folder.File("cache") + "</cachedir></fontconfig>\n");
    // Copied before setenv, which may make the pointer from getenv invalid.
    if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  // A variable that was not set before is removed rather than set to an empty text, so later tests
  // find the environment as it was.
  ~PrivateFontConfig() {
    if (old_) {
      ::setenv("FONTCONFIG_FILE", old_->c_str(), 1);
    } else {
      ::unsetenv("FONTCONFIG_FILE");
    }
  }
  // A copy would restore the variable a second time, and perhaps while the other object still
  // needs its configuration.
  PrivateFontConfig(const PrivateFontConfig&) = delete;
  PrivateFontConfig& operator=(const PrivateFontConfig&) = delete;

  const std::string& Fonts() const { return fonts_; }

 private:
  std::string fonts_;
  std::optional<std::string> old_;
};

TEST(FontselTest, TheInstalledDejaVuSansIsListedWithItsFile) {
  std::vector<std::string> truetype = {"stale"};
  ASSERT_TRUE(ListFonts(truetype, true));
  EXPECT_THAT(truetype, Contains("DejaVu Sans"));
  EXPECT_THAT(truetype, Not(Contains("stale")));
  EXPECT_TRUE(std::is_sorted(truetype.begin(), truetype.end(), CaseInsensitiveBefore));
  EXPECT_EQ(std::adjacent_find(truetype.begin(), truetype.end()), truetype.end());

  std::vector<std::string> all;
  ASSERT_TRUE(ListFonts(all, false));
  // std::includes needs both lists in the order of the comparator it is given. This one breaks
  // ties by bytes, "A" before "a", so the lists must follow that order too.
  EXPECT_TRUE(std::includes(all.begin(), all.end(), truetype.begin(), truetype.end(),
                            [](const std::string& a, const std::string& b) {
                              return CaseInsensitiveBefore(a, b) ||
                                     (!CaseInsensitiveBefore(b, a) && a < b);
                            }));

  EXPECT_EQ(FontFileOf("DejaVu Sans"), kDejaVuFolder + "DejaVuSans.ttf");
  EXPECT_EQ(FontFileOf("DejaVu Sans Bold"), kDejaVuFolder + "DejaVuSans-Bold.ttf");
  // Lookup takes the whole name in its exact case; a family in small letters or the beginning of a
  // name finds nothing.
  for (const char* unknown : {"", "No Such Font", "dejavu sans", "DejaVu"}) {
    EXPECT_EQ(FontFileOf(unknown), "") << unknown;
  }
}

TEST(FontselTest, AFileNameIsReturnedByteForByte) {
  TempFolder folder;
  const PrivateFontConfig config(folder);
  // A tab, a byte that is not UTF-8 and capitals: the path must come back exactly.
  const std::string odd = config.Fonts() +
                          "My\tSub\xE9"
                          "Font.TTF";
  // The literal above is split before "Font" because F is a hex digit and would be read as part of
  // the \xE9 escape.
  fs::copy_file(kDejaVuFolder + "DejaVuSans.ttf", odd);
  std::vector<std::string> list;
  ASSERT_TRUE(ListFonts(list, true));
  EXPECT_THAT(list, ElementsAre("DejaVu Sans"));
  EXPECT_EQ(FontFileOf("DejaVu Sans"), odd);
  EXPECT_EQ(FontFileOf("DejaVu Serif"), "");
}

TEST(FontselTest, OnlyTheFirstFaceOfACollectionAndOnlyTrueTypeOrCffCount) {
  TempFolder folder;
  const PrivateFontConfig config(folder);
  // The order matters: Sans is the first face of the collection and Serif the second, which the
  // expectations below rely on.
  folder.Write("fonts/pair.ttc", Collection({TempFolder::Read(kDejaVuFolder + "DejaVuSans.ttf"),
                                             TempFolder::Read(kDejaVuFolder + "DejaVuSerif.ttf")}));
  // A font the player cannot take as a file, when the system has one to copy.
  std::string type1_name;
  std::error_code error;
  // With an error code, a folder that is not there gives the end iterator instead of an exception,
  // and the loop is passed over.
  for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts", error)) {
    const std::string name = entry.path().filename().string();
    if (name == "NimbusSans-Regular.t1" || name == "NimbusSans-Regular.pfb") {
      fs::copy_file(entry.path(), config.Fonts() + name);
      type1_name = "Nimbus Sans Regular";
      break;
    }
  }

  std::vector<std::string> truetype;
  ASSERT_TRUE(ListFonts(truetype, true));
  EXPECT_THAT(truetype, ElementsAre("DejaVu Sans"));
  EXPECT_EQ(FontFileOf("DejaVu Sans"), config.Fonts() + "pair.ttc");
  // The file does hold this face, but a path alone leads to the first one, so no file is given for
  // the second.
  EXPECT_EQ(FontFileOf("DejaVu Serif"), "");

  std::vector<std::string> all;
  ASSERT_TRUE(ListFonts(all, false));
  // The extra font is optional, so the full list has two possible forms; the TrueType list above
  // is the same in both.
  if (type1_name.empty()) {
    EXPECT_THAT(all, ElementsAre("DejaVu Sans", "DejaVu Serif"));
  } else {
    EXPECT_THAT(all, ElementsAre("DejaVu Sans", "DejaVu Serif", type1_name));
    EXPECT_EQ(FontFileOf(type1_name), "");
  }
}

TEST(FontselTest, TheFontsFolderIsTheUsersWhenThereIsOne) {
  TempFolder home;
  EXPECT_EQ(FontsFolder(home.Path() + "h"), "/usr/share/fonts");
  home.Write("h/.local/share/fonts", "a file, not a folder");
  EXPECT_EQ(FontsFolder(home.Path() + "h"), "/usr/share/fonts");
  fs::create_directories(home.File("g/.local/share/fonts"));
  EXPECT_EQ(FontsFolder(home.Path() + "g"), home.Path() + "g/.local/share/fonts");
  EXPECT_EQ(FontsFolder(""), "/usr/share/fonts");
  // fontconfig reads the fonts of XDG_DATA_HOME when it is set to an absolute path.
  fs::create_directories(home.File("data/fonts"));
  // A usable data folder replaces the one under the home folder, although "g" has its own.
  EXPECT_EQ(FontsFolder(home.Path() + "g", home.Path() + "data"), home.Path() + "data/fonts");
  EXPECT_EQ(FontsFolder(home.Path() + "g", "relative/data"), home.Path() + "g/.local/share/fonts");
  // An absolute data folder without fonts in it leads straight to the system's folder, not back to
  // the one that "g" has.
  EXPECT_EQ(FontsFolder(home.Path() + "g", home.Path() + "none"), "/usr/share/fonts");
}

#endif

}  // namespace
}  // namespace orv
