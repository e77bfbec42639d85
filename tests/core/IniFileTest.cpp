/*
 * Pins how IniFile turns INI text into a store and back. Text goes in through SetText or a file,
 * is looked up or edited by section and key, and comes out through Text or UpdateFile in one saved
 * form: CR LF line ends and an empty line after each section. Most tests feed a literal to Parse
 * and compare lookups or the whole saved text, so a change in spacing, order or letter case shows
 * up. The later tests cover writes that must be refused, damaged input, and files that exist but
 * cannot be read.
 */
#include "core/IniFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

// Gives each test a store that has no file behind it, so only the text decides the outcome.
IniFile Parse(std::string_view text) {
  IniFile ini;
  ini.SetText(text);
  return ini;
}

TEST(IniFileTest, ReadingKeepsSectionsAndLinesAsTheyStand) {
  // The sample mixes CR LF, lone LF and lone CR, and each of them ends a line. A line is split at
  // its first "=" with blanks kept, so "Volume = 100" has the key "Volume " and the value " 100",
  // while "key=a=b" has the value "a=b".
  const IniFile ini = Parse(
      "stray=1\r\n; comment\r\n[Main]\r\nVolume = 100\r\nVolume=7\nvolume=8\r\n\r\n"
      "[ Spaced ]\rkey=a=b\r\n[main]\r\nVolume=9\r\n[]\r\nx=1\r\n[\r\n[a]b\r\n");
  // Section names keep their blanks and letter case, and the second, like-named "main" is listed
  // as well. "[]" is a section whose name is empty.
  EXPECT_THAT(ini.ReadSections(), ElementsAre("Main", " Spaced ", "main", ""));
  EXPECT_EQ(ini.Value("MAIN", "VOLUME"), "7");  // first section, first key wins
  EXPECT_EQ(ini.Value("Main", "Volume "), " 100");
  EXPECT_EQ(ini.Value(" Spaced ", "key"), "a=b");
  EXPECT_EQ(ini.Value("Spaced", "key"), std::nullopt);
  EXPECT_EQ(ini.Value("", "x"), "1");
  EXPECT_THAT(ini.ReadSection(""), ElementsAre("x", "", ""));  // "[" and "[a]b" are lines
  // Lines ahead of the first header belong to no section and are dropped; they do not slip into
  // the section that follows.
  EXPECT_EQ(ini.Value("Main", "stray"), std::nullopt);
}

// Text-mode files would stop at the 0x1A, merge the lone CR into nothing and write LF for CR LF.
TEST(IniFileTest, AFileOnDiskIsReadAndWrittenByteForByte) {
  TempFolder folder;
  // The literal is broken after \x1A because a hex escape takes in every hex digit that follows:
  // written together, the "b" would become part of the escape.
  const std::string path = folder.Write("orv.ini",
                                        "[Main]\r\nMark=a\x1A"
                                        "b\rAfter=1\r\n[Audio]\nVolume=7\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.Value("Main", "Mark"),
            "a\x1A"
            "b");
  EXPECT_EQ(ini.Value("Main", "After"), "1");
  EXPECT_EQ(ini.Value("Audio", "Volume"), "7");
  ASSERT_EQ(ini.UpdateFile(), 0);
  // The lone CR has ended the Mark line, so After is saved as a line of its own, and both the CR
  // and the LF come back as CR LF.
  EXPECT_EQ(TempFolder::Read(path),
            "[Main]\r\nMark=a\x1A"
            "b\r\nAfter=1\r\n\r\n[Audio]\r\nVolume=7\r\n\r\n");
}

TEST(IniFileTest, TypedReadsFallBackToTheDefault) {
  const IniFile ini =
      Parse("[S]\nempty=\nhex=0x20\ndollar=$20\nword=true\nnum=2\nneg=-5\nfloat=1.6\ncomma=2,5\n");
  // A key that is present but empty counts as a string value, so the default is not used. For an
  // integer the same empty text is no number, and the default 4 comes back.
  EXPECT_EQ(ini.ReadString("S", "empty", "d"), "");
  EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "hex", 0), 32);
  EXPECT_EQ(ini.ReadInteger("S", "dollar", 0), 32);
  EXPECT_EQ(ini.ReadInteger("S", "empty", 4), 4);
  EXPECT_EQ(ini.ReadInteger("S", "neg", 0), -5);
  // "true" is not a number, so each call simply returns its own default. Numbers count as true
  // when they are not zero, which is why -5 reads as true below.
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));
  EXPECT_TRUE(ini.ReadBool("S", "num", false));
  EXPECT_TRUE(ini.ReadBool("S", "neg", false));
  EXPECT_EQ(ini.ReadFloat("S", "float", 0), 1.6);
  // A decimal comma does not parse, and the value is not cut to 2: the whole read falls back to 3.
  EXPECT_EQ(ini.ReadFloat("S", "comma", 3), 3);
}

TEST(IniFileTest, WritingReplacesInPlaceAndAppendsWhatIsMissing) {
  IniFile ini = Parse("[A]\nx=1\nplain line\ny=2\n[B]\nz=3\n");
  // The names match without regard to case. The line y=2 keeps its place but takes the key
  // spelling of the caller, so it is saved as Y=20.
  ini.WriteString("a", "Y", "20");
  // A new key goes after the last line of its section, and a new section, as C below, goes to the
  // end of the store.
  ini.WriteInteger("A", "w", -4);
  ini.WriteBool("C", "on", true);
  ini.WriteFloat("C", "scale", 2.6);
  EXPECT_EQ(ini.Text(),
            "[A]\r\nx=1\r\nplain line\r\nY=20\r\nw=-4\r\n\r\n"
            "[B]\r\nz=3\r\n\r\n"
            "[C]\r\non=1\r\nscale=2.6\r\n\r\n");
  ini.EraseSection("b");
  EXPECT_THAT(ini.ReadSections(), ElementsAre("A", "C"));
  // The empty name stands for "plain line": a line without "=" is kept and reported with no key.
  EXPECT_THAT(ini.ReadSection("A"), ElementsAre("x", "", "Y", "w"));
  EXPECT_FALSE(ini.SectionExists("B"));
}

// A line break in a section name, a key or a value would split the written line into lines
// of its own, which the next read takes as sections and keys of the file (a media file on
// Linux may be named so). Such a write is refused and the store keeps what it had.
TEST(IniFileTest, AWriteHoldingALineBreakIsRefusedAndChangesNothing) {
  // This text is already in saved form, so an untouched store gives it back exactly and a plain
  // comparison detects any change.
  const std::string before = "[Main]\r\nLastFile=/m/old.avi\r\nShutdown=0\r\n\r\n";
  const struct {
    std::string_view section, key, value;
  } cases[] = {
      {"Main", "LastFile", "x\n[Main]\nShutdown=1"},
      {"Main", "LastFile", "x\r[Main]\rShutdown=1"},
      {"Main", "LastFile", "x\r\n[Main]\r\nShutdown=1"},
      {"Main", "LastFile", "\n"},
      {"Main", "LastFile", "/m/a.avi\r"},
      {"Main", "NewKey", "\r\nShutdown=1"},
      {"Main", "Last\nFile", "x"},
      {"Main", "\rShutdown", "1"},
      {"Main]\r\n[Video", "Shutdown", "1"},
      {"Fresh\n", "k", "v"},
      {"Fresh", "k\r\n", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "|" + std::string(c.key) + "|" + std::string(c.value));
    // Each case starts from a fresh store, so a write that was wrongly accepted cannot affect the
    // cases after it.
    IniFile ini = Parse(before);
    EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    EXPECT_EQ(ini.Text(), before);
    EXPECT_THAT(ini.ReadSections(), ElementsAre("Main"));
    EXPECT_THAT(ini.ReadSection("Main"), ElementsAre("LastFile", "Shutdown"));
  }
  // The typed writers must refuse as WriteString does. Here the break sits in the key or the
  // section, since a number or a flag cannot hold one.
  IniFile ini = Parse(before);
  EXPECT_FALSE(ini.WriteBool("Main", "Shutdown\n", true));
  EXPECT_FALSE(ini.WriteInteger("Video\r", "PanScanValue", 5));
  EXPECT_FALSE(ini.WriteFloat("Font", "\nFontScale", 2.5));
  EXPECT_EQ(ini.Text(), before);
  // Only line breaks are refused. Another control character, such as a tab, is stored and read
  // back unchanged.
  EXPECT_TRUE(ini.WriteString("Main", "LastFile", "/m/tab\there.avi"));
  EXPECT_EQ(ini.Value("Main", "LastFile"), "/m/tab\there.avi");
}

TEST(IniFileTest, CopyingTheSavedFormGivesTheSameStore) {
  const IniFile source = Parse("[A]\r\nk=v\r\n[B]\r\n");
  IniFile copy = Parse("[Old]\r\nq=1\r\n");
  // SetText replaces the content and does not merge into it, so nothing of [Old] remains.
  copy.SetText(source.Text());
  EXPECT_EQ(copy.Text(), source.Text());
  EXPECT_EQ(copy.Text(), "[A]\r\nk=v\r\n\r\n[B]\r\n\r\n");
}

TEST(IniFileTest, SurvivesHostileFiles) {
  TempFolder folder;
  std::string garbage;
  // 7919 is odd, so any 256 steps in a row give each byte value once: NUL, CR, LF, "[" and "=" all
  // occur many times.
  for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
  // The last entry passes its length, 29, because the literal holds NUL bytes and would otherwise
  // end at the first one.
  const std::string cases[] = {
      garbage,
      "[Main]\r\n" + std::string(10 * 1024 * 1024, 'x') + "\r\nVolume=5\r\n",
      std::string("[Main]\r\nA=\0\0\r\nVolume=5\r\n[\0]\r\n", 29),
  };
  for (const std::string& bytes : cases) {
    IniFile ini(folder.Write("orv.ini", bytes));
    ini.WriteString("Main", "Volume", "6");
    EXPECT_EQ(ini.UpdateFile(), 0);
    // A second store reads the saved file, so the check covers the bytes on disk and not just the
    // memory of the first store.
    EXPECT_EQ(IniFile(ini.FileName()).Value("Main", "Volume"), "6");
  }
  // A folder cannot be read as a file: the store starts empty, and saving reports an error code.
  IniFile folder_as_file(folder.Path());
  EXPECT_TRUE(folder_as_file.ReadSections().empty());
  EXPECT_NE(folder_as_file.UpdateFile(), 0);
}

// The store answers by index; what it reads and the bytes it writes are those of a plain walk
// through its lines, which this fixture pins at the format's corners: duplicate sections and
// keys, blank and comment lines, lines without "=" or with an empty key, every line end, a
// section named by nothing, and names in every case.
TEST(IniFileTest, LookupsAndSavedBytesFollowTheLinesAtEveryCorner) {
  IniFile ini = Parse(
      "; comment before any section\r\nstray=before\r\n[Main]\r\nKey=one\r\nkey=two\nKEY=three\r\n"
      "\r\n; inside\r\nNoEquals\r\n=empty key\r\nSpaced = value\r\n[main]\rKey=second main\r\n"
      "[Media files]\r\n0=a\r\n1=b\r\n0=dup\r\n[EMPTY]\r\n[]\r\nempty=name\r\n[Other]\r\nx=1");
  EXPECT_EQ(ini.Value("MAIN", "key"), "one");
  EXPECT_EQ(ini.Value("Main", "Spaced"), std::nullopt);
  EXPECT_EQ(ini.Value("main", "Spaced "), " value");
  // The empty key finds the line "=empty key" and not the earlier NoEquals, although ReadSection
  // reports an empty name for both.
  EXPECT_EQ(ini.Value("Main", ""), "empty key");
  EXPECT_EQ(ini.Value("media FILES", "0"), "a");
  EXPECT_EQ(ini.Value("", "EMPTY"), "name");
  // The section [EMPTY] has no lines. The key "empty" lies in the section with the empty name, and
  // the two must not be mixed up.
  EXPECT_EQ(ini.Value("empty", "x"), std::nullopt);
  EXPECT_EQ(ini.Value("Nowhere", "x"), std::nullopt);

  // Only the first of the three like-named keys is replaced; key=two and KEY=three stay as they
  // are.
  ini.WriteString("MAIN", "kEY", "new");
  ini.WriteString("main", "Added", "v");
  ini.WriteString("Media Files", "1", "B");
  ini.WriteString("media files", "2", "c");
  ini.WriteString("", "Empty", "x");
  ini.WriteString("Fresh", "k", "v");
  // Finds the section and key added one line earlier, so a lookup must already see fresh
  // additions. The result is one line, K=w, under [Fresh].
  ini.WriteString("fresh", "K", "w");
  ini.WriteString("EMPTY", "first", "1");
  EXPECT_THAT(ini.ReadSection("media files"), ElementsAre("0", "1", "0", "2"));
  EXPECT_THAT(ini.ReadSection("main"),
              ElementsAre("kEY", "key", "KEY", "", "", "Spaced ", "Added"));
  EXPECT_EQ(ini.Text(),
            "[Main]\r\nkEY=new\r\nkey=two\r\nKEY=three\r\nNoEquals\r\n=empty key\r\n"
            "Spaced = value\r\nAdded=v\r\n\r\n"
            "[main]\r\nKey=second main\r\n\r\n"
            "[Media files]\r\n0=a\r\n1=B\r\n0=dup\r\n2=c\r\n\r\n"
            "[EMPTY]\r\nfirst=1\r\n\r\n"
            "[]\r\nEmpty=x\r\n\r\n"
            "[Other]\r\nx=1\r\n\r\n"
            "[Fresh]\r\nK=w\r\n\r\n");

  // Erasing the first of two like-named sections lets the second one answer.
  ini.EraseSection("mAIN");
  EXPECT_EQ(ini.Value("Main", "key"), "second main");
  ini.WriteString("Main", "Key", "after erase");
  ini.WriteString("Main", "More", "1");
  ini.EraseSection("Other");
  // The section was erased just before, so this write creates it anew at the end and the old x=1
  // does not return.
  ini.WriteString("Other", "y", "2");
  EXPECT_THAT(ini.ReadSections(),
              ElementsAre("main", "Media files", "EMPTY", "", "Fresh", "Other"));
  EXPECT_EQ(ini.Text(),
            "[main]\r\nKey=after erase\r\nMore=1\r\n\r\n"
            "[Media files]\r\n0=a\r\n1=B\r\n0=dup\r\n2=c\r\n\r\n"
            "[EMPTY]\r\nfirst=1\r\n\r\n"
            "[]\r\nEmpty=x\r\n\r\n"
            "[Fresh]\r\nK=w\r\n\r\n"
            "[Other]\r\ny=2\r\n\r\n");
}

// A data file that exists and cannot be read says why, and is never written over.
TEST(IniFileTest, AnUnreadableDataFileIsReportedAndKept) {
  TempFolder folder;
  std::filesystem::create_directory(testing::FsPath(folder.File("folder.ini")));
#ifdef _WIN32
  // Another program holds the file open and lets nobody read it.
  const std::string held_path = folder.Write("held.ini", "[Main]\r\nVolume=5\r\n");
  const testing::HeldFile held(held_path, GENERIC_READ, 0);
  ASSERT_TRUE(held);
  const std::string unreadable = held_path;
  const std::string unreadable_reason = ReadErrorText(ERROR_SHARING_VIOLATION);
#else
  // Opening a FIFO for reading normally waits for a writer, and none exists here. That is why the
  // POSIX branch below runs each case in a child with a time limit.
  ASSERT_EQ(::mkfifo(folder.File("fifo.ini").c_str(), 0600), 0);
  const std::string unreadable = folder.File("fifo.ini");
  const std::string unreadable_reason = "Not a regular file\n";
#endif
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {unreadable, unreadable_reason},
      {folder.File("folder.ini"), ReadErrorText(kErrorIsFolder)},
  };
  for (const auto& c : cases) {
    // Packs the outcome into one string that a child process can hand back: the error text, then
    // one digit for WriteRefused and one for a failed UpdateFile. "|11" therefore means that the
    // store refuses writes and the save failed.
    const auto open_and_save = [&] {
      std::string error;
      IniFile ini = IniFile::OpenDataFile(c.path, &error);
      ini.WriteString("Main", "Volume", "1");
      return error + "|" + std::to_string(ini.WriteRefused()) +
             std::to_string(ini.UpdateFile() != 0);
    };
#ifdef _WIN32
    const std::optional<std::string> outcome = open_and_save();
#else
    const std::optional<std::string> outcome =
        testing::RunInChild(open_and_save, false, std::chrono::seconds(5));
#endif
    EXPECT_EQ(outcome, "Cannot open file " + c.path + ". " + c.reason + "|11") << c.path;
  }
  std::string error;
  // A missing file is no error: the store is empty, may be written, and the error text stays
  // empty.
  EXPECT_FALSE(IniFile::OpenDataFile(folder.File("missing.ini"), &error).WriteRefused());
  EXPECT_EQ(error, "");
  EXPECT_EQ(DataFileReadError(folder.File("missing.ini")), "");
  EXPECT_EQ(DataFileReadError(unreadable),
            "Cannot open file " + unreadable + ". " + unreadable_reason);
}

}  // namespace
}  // namespace orv
