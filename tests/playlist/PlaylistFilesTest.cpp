#include "playlist/PlaylistFiles.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildRun.h"
#include "HeldFile.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempFolder;

Playlist Rows(std::vector<std::pair<std::string, std::string>> entries,
              PathStyle style = kNativePathStyle) {
  Playlist list(style);
  list.AddPlaylistItems(entries);
  return list;
}

std::vector<std::pair<std::string, std::string>> Entries(const Playlist& list) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const PlaylistItem& row : list.Rows()) entries.emplace_back(row.MediaPath, row.SubtitlePath);
  return entries;
}

const PlaylistFileOptions kOptions{"0.18.2", kNativePathStyle};

// A path written the POSIX way as the system writes it: on Windows with backslashes, and an
// absolute one on drive C:.
std::string Native(std::string path) {
  if (kNativePathStyle == PathStyle::kPosix) return path;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path.starts_with('\\') ? "C:" + path : path;
}

TEST(SavePlaylistTest, WritesEachFormat) {
  TempFolder folder;
  const std::string a = folder.File("lists/a.avi");
  const std::string b = folder.File("m/b.avi");
  const Playlist list = Rows({{a, folder.File("lists/a.srt")}, {b, ""}, {"dvd://2", "/dev/sr0"}});
  const struct {
    const char* name;
    bool relative;
    std::string text;
  } cases[] = {
      {"x.mpl", false,
       "[Settings]\r\nVersion=ORV 0.18.2\r\n\r\n[Media files]\r\n0=" + a + "\r\n1=" + b +
           "\r\n2=dvd://2\r\n\r\n[Subtitles]\r\n0=" + folder.File("lists/a.srt") +
           "\r\n2=/dev/sr0\r\n\r\n"},
      {"x.MPL", true,
       "[Settings]\r\nVersion=ORV 0.18.2\r\n\r\n[Media files]\r\n0=a.avi\r\n1=" +
           Native("../m/b.avi") +
           "\r\n2=dvd://2\r\n\r\n[Subtitles]\r\n0=a.srt\r\n2=/dev/sr0\r\n\r\n"},
      {"x.asx", true,
       "<ASX version = \"3.0\">\r\n<Entry><Ref href=\"a.avi\"/></Entry>\r\n"
       "<Entry><Ref href=\"" +
           Native("../m/b.avi") +
           "\"/></Entry>\r\n<Entry><Ref href=\"dvd://2\"/></Entry>\r\n"
           "</ASX>\r\n"},
      {"x.M3U", true, "a.avi\r\n" + Native("../m/b.avi") + "\r\ndvd://2\r\n"},
      {"x.txt", false, a + "\r\n" + b + "\r\ndvd://2\r\n"},
  };
  for (const auto& c : cases) {
    const std::string path = folder.File(std::string("lists/") + c.name);
    ASSERT_EQ(SavePlaylist(list, path, c.relative, kOptions), "") << c.name;
    EXPECT_EQ(TempFolder::Read(path), c.text) << c.name;
  }
}

TEST(SavePlaylistTest, EmptyPlaylistsAndUnwritableFiles) {
  TempFolder folder;
  const Playlist empty;
  SavePlaylist(empty, folder.File("e.mpl"), false, kOptions);
  EXPECT_EQ(TempFolder::Read(folder.File("e.mpl")), "[Settings]\r\nVersion=ORV 0.18.2\r\n\r\n");
  SavePlaylist(empty, folder.File("e.asx"), false, kOptions);
  EXPECT_EQ(TempFolder::Read(folder.File("e.asx")), "<ASX version = \"3.0\">\r\n</ASX>\r\n");
  SavePlaylist(empty, folder.File("e.m3u"), false, kOptions);
  EXPECT_EQ(TempFolder::Read(folder.File("e.m3u")), "");

  folder.Write("old.mpl", "[Other]\r\nx=1\r\n");
  SavePlaylist(Rows({{"/a", ""}}), folder.File("old.mpl"), false, kOptions);
  EXPECT_EQ(TempFolder::Read(folder.File("old.mpl")).find("Other"), std::string::npos);

  const std::string blocked = folder.Write("file", "") + "/x.mpl";
  EXPECT_EQ(SavePlaylist(empty, blocked, false, kOptions), "Cannot create file " + blocked + ".");
}

#ifndef _WIN32
// The hrefs of an ASX document, read as an XML reader and an address reader read them: the
// entities undone, and a "file:" address decoded back to the path's bytes.
std::vector<std::string> AsxEntries(const std::string& document) {
  std::vector<std::string> entries;
  for (size_t at = document.find("href=\""); at != std::string::npos;
       at = document.find("href=\"", at + 1)) {
    const size_t begin = at + 6;
    std::string value = document.substr(begin, document.find('"', begin) - begin);
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"},
                                    {"&gt;", ">"},
                                    {"&quot;", "\""},
                                    {"&#9;", "\t"},
                                    {"&#10;", "\n"},
                                    {"&#13;", "\r"},
                                    {"&amp;", "&"}}) {
      for (size_t e = value.find(entity); e != std::string::npos; e = value.find(entity, e + 1)) {
        value.replace(e, std::strlen(entity), c);
      }
    }
    if (value.starts_with("file://")) value.erase(0, 7);
    std::string decoded;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '%' && i + 2 < value.size() + 0 && std::isxdigit(value[i + 1]) &&
          std::isxdigit(value[i + 2])) {
        decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += value[i];
      }
    }
    entries.push_back(decoded);
  }
  return entries;
}

// An ASX document is XML in UTF-8: a name in another code page, or with a control character,
// would make the whole file unreadable. Such a row is written as an encoded "file:" address
// (a stream keeps its address, encoded), every other row exactly as before, and each reads
// back as the same bytes.
TEST(SavePlaylistTest, AnAsxDocumentStaysValidXmlWhateverTheNames) {
  TempFolder folder;
  const std::string plain = folder.File("m/caf\xC3\xA9 & <b>.avi");
  const std::string latin1 = folder.File("m/caf\xE9.avi");
  const std::string control = folder.File("m/a\x01\x1B\x7F%41b.avi");
  const std::string stream = "http://example.com/caf\xE9.ogg";
  const std::string overlong = folder.File("m/\xC0\xAF.avi");
  const Playlist list = Rows({{plain, ""},
                              {latin1, ""},
                              {control, ""},
                              {stream, ""},
                              {overlong, ""},
                              {"dvd://1", "/dev/sr0"}});
  const std::string path = folder.File("m/list.asx");
  ASSERT_EQ(SavePlaylist(list, path, false, kOptions), "");
  const std::string document = TempFolder::Read(path);
  EXPECT_THAT(document,
              HasSubstr("<Entry><Ref href=\"" + folder.File("m/caf\xC3\xA9 &amp; &lt;b&gt;.avi") +
                        "\"/></Entry>\r\n"));
  EXPECT_THAT(document, HasSubstr("href=\"file://" + folder.File("m/caf%E9.avi") + "\""));
  EXPECT_THAT(
      AsxEntries(document),
      ElementsAre(plain, latin1, control, "http://example.com/caf\xE9.ogg", overlong, "dvd://1"));
  if (::access("/usr/bin/xmllint", X_OK) == 0) {
    EXPECT_EQ(testing::ShellOutput("xmllint --noout '" + path + "' 2>&1 && echo valid"), "valid\n");
  }

  // Written relative to the list, a row that must be encoded still names its whole path.
  ASSERT_EQ(SavePlaylist(list, path, true, kOptions), "");
  const std::vector<std::string> relative = AsxEntries(TempFolder::Read(path));
  ASSERT_EQ(relative.size(), 6u);
  EXPECT_EQ(relative[0], "caf\xC3\xA9 & <b>.avi");
  EXPECT_EQ(relative[1], latin1);
  EXPECT_EQ(relative[2], control);
}
#endif  // _WIN32

// A file name may hold line breaks; written as it stands it would add rows (or, in ".mpl",
// sections and keys) of its own and come back cut. Such a row is left out (a plain list
// writes no subtitles, so there only the media entry counts): the file is the one the other
// rows give, and they load back in their order.
TEST(SavePlaylistTest, ARowWithALineBreakIsLeftOut) {
  TempFolder folder;
  const std::string a = folder.File("m/a.avi");
  const std::string b = folder.File("m/b.avi");
  const std::string c = folder.File("m/c.avi");
  const Playlist kept = Rows({{a, folder.File("m/a.srt")}, {b, ""}, {"dvd://2", "/dev/sr0"}});
  const Playlist kept_media = Rows({{a, ""}, {b, ""}, {c, ""}, {"dvd://2", ""}});
  const Playlist with_breaks = Rows({{"/m/x\n[Settings]\nVersion=1", ""},
                                     {a, folder.File("m/a.srt")},
                                     {"/m/y\r\n[Media files]\r\n7=/etc/passwd", "/m/y.srt"},
                                     {b, ""},
                                     {c, "/m/c\r.srt"},
                                     {"dvd://2", "/dev/sr0"},
                                     {"/m/z.avi\n", ""}});
  for (const auto& [name, expected] : {std::pair{"p.mpl", &kept}, {"p.m3u", &kept_media}}) {
    for (const bool relative : {false, true}) {
      SCOPED_TRACE(std::string(name) + (relative ? " relative" : " full"));
      const std::string path = folder.File(std::string("lists/") + name);
      const std::string clean = folder.File(std::string("lists/clean-") + name);
      ASSERT_EQ(SavePlaylist(*expected, clean, relative, kOptions), "");
      ASSERT_EQ(SavePlaylist(with_breaks, path, relative, kOptions), "");
      EXPECT_EQ(TempFolder::Read(path), TempFolder::Read(clean));
      Playlist loaded;
      ASSERT_EQ(LoadPlaylist(loaded, path), "");
      EXPECT_EQ(Entries(loaded), Entries(*expected));
    }
  }
}

TEST(PlaylistPathsTest, WindowsExamplesRoundTrip) {
  // The path rules of a Windows playlist, checked without writing: relative and back.
  const std::string folder = "C:\\Lists\\";
  for (const auto& [path, written] :
       std::vector<std::pair<std::string, std::string>>{{"C:\\Lists\\a.avi", "a.avi"},
                                                        {"C:\\Movies\\b.avi", "..\\Movies\\b.avi"},
                                                        {"C:\\Lists\\Sub\\c.avi", "Sub\\c.avi"},
                                                        {"D:\\d.avi", "D:\\d.avi"}}) {
    EXPECT_EQ(RelativeTo(folder, path, PathStyle::kWindows), written);
    EXPECT_EQ(FullPath(folder, written, PathStyle::kWindows), path);
  }
}

TEST(LoadPlaylistTest, ReadsFormatsAndResolvesPathsAgainstTheFile) {
  TempFolder folder;
  folder.Write(
      "l/list.mpl",
      "[Settings]\r\nVersion=ORV 1\r\n[Media files]\r\n1=b.avi\r\n0=../a.avi\r\n"
      "2=dvd://3\r\n3=http://host/s\r\nbroken\r\n[Subtitles]\r\n0=a.srt\r\n2=/dev/sr0\r\n");
  Playlist list;
  list.AddPlaylistItem("/old.avi", "");
  const std::filesystem::path before = std::filesystem::current_path();
  ASSERT_EQ(LoadPlaylist(list, folder.File("l/list.mpl")), "");
  EXPECT_EQ(std::filesystem::current_path(), before);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {folder.File("l/b.avi"), ""},
      {folder.File("a.avi"), folder.File("l/a.srt")},
      {"dvd://3", "/dev/sr0"},
      {"http://host/s", ""},
      {"", ""}};
  EXPECT_EQ(Entries(list), expected);

  folder.Write("l/more.m3u", "#EXTM3U\r\n  # comment\r\nc.avi\r\n\r\n /abs/d.avi\r\n");
  ASSERT_EQ(LoadPlaylist(list, folder.File("l/more.m3u")), "");
  ASSERT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Row(5).MediaPath, folder.File("l/c.avi"));
  EXPECT_EQ(list.Row(6).MediaPath, "");  // a blank line gives a row with empty entries
  EXPECT_EQ(list.Row(7).MediaPath, folder.File("l/ /abs/d.avi"));
}

TEST(LoadPlaylistTest, AMissingFileLeavesTheRows) {
  TempFolder folder;
  Playlist list;
  list.AddPlaylistItem("/keep.avi", "");
  for (const char* name : {"missing.mpl", "missing.m3u"}) {
    EXPECT_EQ(LoadPlaylist(list, folder.File(name)), "Cannot open file " + folder.File(name) + ".");
    EXPECT_EQ(list.Count(), 1);
  }
}

TEST(LoadPlaylistTest, DataThatIsNoPlaylistLeavesTheRows) {
  TempFolder folder;
  std::string binary;
  for (int i = 0; i < 64; ++i) binary += static_cast<char>(i * 97 % 256);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"random.mpl", binary},
      {"random.m3u", binary},
      {"text.mpl", "just some words\r\nand more\r\n"},
      {"zero.m3u", std::string("/m/a.avi\r\n\0\r\n", 12)},
  };
  for (const auto& c : cases) {
    Playlist list;
    list.AddPlaylistItem("/keep.avi", "");
    const std::string path = folder.Write(c.name, c.text);
    EXPECT_EQ(LoadPlaylist(list, path), path + " nem lejátszási lista; a lista nem változott.");
    EXPECT_EQ(Entries(list), (std::vector<std::pair<std::string, std::string>>{{"/keep.avi", ""}}))
        << c.name;
  }
  // Empty files, a saved empty playlist, and a plain list ended by an end-of-file mark are
  // playlists.
  const struct {
    const char* name;
    const char* text;
    int rows;
  } playlists[] = {{"empty.mpl", "", 0},
                   {"blank.mpl", "\r\n", 0},
                   {"saved.mpl", "[Settings]\r\nVersion=ORV 1\r\n", 0},
                   {"empty.m3u", "", 1},
                   {"dos.m3u", "/m/b.avi\r\n\x1A", 2}};
  for (const auto& c : playlists) {
    Playlist list;
    list.AddPlaylistItem("/keep.avi", "");
    EXPECT_EQ(LoadPlaylist(list, folder.Write(c.name, c.text)), "") << c.name;
    EXPECT_EQ(list.Count(), c.rows) << c.name;
  }
}

TEST(SavePlaylistTest, RelativeEntriesReadBackAsTheSameRows) {
  TempFolder folder;
  const std::string lists = folder.File("lists/");
  const Playlist list = Rows({{lists + "#1 Hit.avi", lists + "#1 Hit.srt"},
                              {lists + " #2.avi", ""},
                              {lists, ""},
                              {lists + Native("sub/#3.avi"), ""},
                              {folder.File("#4.avi"), ""}});
  const struct {
    const char* name;
    std::string begins;
  } cases[] = {
      {"p.m3u", Native("./#1 Hit.avi\r\n./ #2.avi\r\n./\r\nsub/#3.avi\r\n../#4.avi\r\n")},
      {"p.mpl",
       "[Settings]\r\nVersion=ORV 0.18.2\r\n\r\n[Media files]\r\n0=" + Native("./#1 Hit.avi\r\n")},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SavePlaylist(list, lists + c.name, true, kOptions), "");
    EXPECT_TRUE(TempFolder::Read(lists + c.name).starts_with(c.begins))
        << TempFolder::Read(lists + c.name);
    Playlist loaded;
    ASSERT_EQ(LoadPlaylist(loaded, lists + c.name), "");
    std::vector<std::string> media;
    for (const PlaylistItem& row : loaded.Rows()) media.push_back(row.MediaPath);
    EXPECT_THAT(media, ::testing::ElementsAre(lists + "#1 Hit.avi", lists + " #2.avi", lists,
                                              lists + Native("sub/#3.avi"), folder.File("#4.avi")))
        << c.name;
  }
}

TEST(LoadPlaylistTest, SavedPlaylistsComeBackWhole) {
  TempFolder folder;
  const Playlist list = Rows({{folder.File("m/a b.avi"), folder.File("m/a.srt")},
                              {"dvd://2", "/dev/sr0"},
                              {"dvd://1", "/media/My DVD"},
                              {"http://host/stream", ""},
                              {Native("/elsewhere/x.avi"), ""}});
  for (const bool relative : {false, true}) {
    SavePlaylist(list, folder.File("lists/p.mpl"), relative, kOptions);
    Playlist loaded;
    ASSERT_EQ(LoadPlaylist(loaded, folder.File("lists/p.mpl")), "");
    EXPECT_EQ(Entries(loaded), Entries(list)) << relative;
  }
}

#ifndef _WIN32  // rows name Linux paths, which Windows reads as on the current drive
// Keys match whatever their case, the first line of a key and the first section of a name
// win, and a line without "=" is a row of its own; awkward names survive a save and a load
// byte for byte.
TEST(LoadPlaylistTest, MplKeysFollowTheStoresRulesAndAwkwardRowsComeBackWhole) {
  TempFolder folder;
  folder.Write("l/keys.mpl",
               "[Media files]\r\nA=/m/a.avi\r\n0=/m/first.avi\r\n0=/m/second.avi\r\n"
               "no equals sign\r\n[subtitles]\r\na=/m/a.srt\r\n0=/m/0.srt\r\n0=/m/late.srt\r\n"
               "[Subtitles]\r\nA=/m/not-this.srt\r\n");
  Playlist list;
  ASSERT_EQ(LoadPlaylist(list, folder.File("l/keys.mpl")), "");
  const std::vector<std::pair<std::string, std::string>> expected = {{"/m/a.avi", "/m/a.srt"},
                                                                     {"/m/first.avi", "/m/0.srt"},
                                                                     {"/m/first.avi", "/m/0.srt"},
                                                                     {"", ""}};
  EXPECT_EQ(Entries(list), expected);

  const Playlist awkward =
      Rows({{folder.File("-lead\ting=eq\\back.avi"), folder.File("\xE1rv;x.srt")},
            {folder.File("[Subtitles]"), folder.File(";semi")},
            {folder.File("\xFF\xFE.avi"), ""}});
  ASSERT_EQ(SavePlaylist(awkward, folder.File("l/awkward.mpl"), false, kOptions), "");
  const std::string saved = TempFolder::Read(folder.File("l/awkward.mpl"));
  Playlist loaded;
  ASSERT_EQ(LoadPlaylist(loaded, folder.File("l/awkward.mpl")), "");
  EXPECT_EQ(Entries(loaded), Entries(awkward));
  ASSERT_EQ(SavePlaylist(loaded, folder.File("l/again.mpl"), false, kOptions), "");
  EXPECT_EQ(TempFolder::Read(folder.File("l/again.mpl")), saved);
}
#endif  // _WIN32

// The rows of an ".mpl" are those the settings store reads from the text: each line of the
// first "Media files" section is a row, and each key's first line in the first section of
// each name gives the entries, whatever the line ends, comments, letter case, repeated keys
// and sections, keys that look like numbers and lines without "=".
TEST(LoadPlaylistTest, MplRowsAreThoseTheSettingsStoreReads) {
  const auto store_rows = [](const std::string& text) {
    IniFile ini;
    ini.SetText(text);
    const IniFile::SectionView media = ini.ViewSection("Media files");
    const IniFile::SectionView subtitles = ini.ViewSection("Subtitles");
    std::vector<std::pair<std::string, std::string>> rows;
    for (const std::string_view key : media.Keys()) {
      rows.emplace_back(media.Value(key).value_or(""), subtitles.Value(key).value_or(""));
    }
    return rows;
  };
  // Addresses, which every system reads as they stand.
  const char* const texts[] = {
      // line ends of every kind, and a last line without one
      "[Media "
      "files]\n0=http://m/lf.avi\r1=http://m/cr.avi\r\n2=http://m/crlf.avi\n\r3=http://m/last.avi",
      // comments, blank lines, lines before any section, a section of another name between
      "0=http://m/before.avi\r\n[Media "
      "files]\r\n;0=http://m/comment.avi\r\n\r\n0=http://m/a.avi\r\n"
      "[Other]\r\n1=http://m/other.avi\r\n[MEDIA FILES]\r\n1=http://m/second-section.avi\r\n"
      "[subtitles]\r\n0=http://m/a.srt\r\n1=http://m/b.srt\r\n",
      // lines without "=" take the first line of the empty key, which may come later
      "[Media files]\r\nno sign\r\n=http://m/empty-key.avi\r\n=http://m/again.avi\r\nno sign\r\n"
      "[Subtitles]\r\nno sign\r\n=http://m/empty-key.srt\r\n",
      // keys that read as the same number but are other texts, large numbers, letters
      "[Media files]\r\n1=http://m/one.avi\r\n01=http://m/zero-one.avi\r\n+1=http://m/plus.avi\r\n"
      "999999999=http://m/big.avi\r\n4294967297=http://m/bigger.avi\r\nx=http://m/x.avi\r\n1=http:/"
      "/m/late.avi\r\n"
      "X=http://m/late-x.avi\r\n[Subtitles]\r\n01=http://m/zero-one.srt\r\n1=http://m/one.srt\r\n"
      "4294967297=http://m/bigger.srt\r\nx=http://m/x.srt\r\n999999999=http://m/big.srt\r\n",
      // subtitles before the media, an empty value, a value holding "=" and "[...]"
      "[Subtitles]\r\n2=http://m/c.srt\r\n[Media files]\r\n2=\r\n3=http://m/a=b "
      "[c].avi\r\n2=http://m/no.avi\r\n",
      // a section header needs "]" last, nothing trimmed
      "[Media files]\r\n0=http://m/a.avi\r\n [Subtitles]\r\n[Subtitles] "
      "\r\n[Subtitles]\r\n0=http://m/a.srt\r\n",
  };
  TempFolder folder;
  for (const std::string text : texts) {
    Playlist list;
    ASSERT_EQ(LoadPlaylist(list, folder.Write("l/rules.mpl", text)), "") << text;
    EXPECT_EQ(Entries(list), store_rows(text)) << text;
  }
}

TEST(DefaultPlaylistTest, SurvivesARestartAndGoesWhenEmpty) {
  TempFolder temp;
  const DataFolders folders{temp.Path() + "program/", temp.Path() + "profile/"};
  std::filesystem::create_directories(folders.program_folder);
  DefaultPlaylist first;
  Playlist list;
  EXPECT_EQ(first.LoadDefaultPlaylist(list, folders), "");
  EXPECT_FALSE(first.PlaylistInProfile);
  list.AddPlaylistItem(Native("/m/a.avi"), "");
  EXPECT_EQ(first.SaveDefaultPlaylist(list, folders), "");
  EXPECT_TRUE(std::filesystem::exists(folders.program_folder + "playlist.mpl"));

  DefaultPlaylist second;
  Playlist restored;
  second.LoadDefaultPlaylist(restored, folders);
  EXPECT_EQ(Entries(restored), Entries(list));
  restored.ClearPlaylist();
  second.SaveDefaultPlaylist(restored, folders);
  EXPECT_FALSE(std::filesystem::exists(folders.program_folder + "playlist.mpl"));
}

TEST(DefaultPlaylistTest, FallsBackToThePerUserFolderAndPrefersIt) {
  TempFolder temp;
  DataFolders folders{temp.Write("program-file", "") + "/", temp.Path() + "profile/"};
  Playlist list;
  list.AddPlaylistItem(Native("/m/a.avi"), "");
  DefaultPlaylist playlist;
  EXPECT_EQ(playlist.SaveDefaultPlaylist(list, folders), "");
  EXPECT_TRUE(std::filesystem::exists(temp.Path() + "profile/playlist.mpl"));

  folders.program_folder = temp.Path() + "program/";
  temp.Write("program/playlist.mpl", "[Media files]\r\n0=/m/other.avi\r\n");
  DefaultPlaylist next;
  Playlist loaded;
  next.LoadDefaultPlaylist(loaded, folders);
  EXPECT_TRUE(next.PlaylistInProfile);
  EXPECT_EQ(loaded.Row(0).MediaPath, Native("/m/a.avi"));

  folders.user_profile_folder = temp.Write("profile-file", "") + "/";
  folders.program_folder = temp.Write("program-file2", "") + "/";
  EXPECT_NE(DefaultPlaylist{}.SaveDefaultPlaylist(list, folders), "");
}

// A run in a child process (as the unprivileged user when asked): start-up, then an exit with
// the rows given. Gives "what start-up reported|rows loaded|what the exit reported".
std::string RunOnceHere(const DataFolders& folders, int rows_at_exit) {
  DefaultPlaylist playlist;
  Playlist list;
  list.AddPlaylistItem("/m/kept.avi", "");
  const std::string loaded = playlist.LoadDefaultPlaylist(list, folders);
  const int count = list.Count();
  list.ClearPlaylist();
  for (int i = 0; i < rows_at_exit; ++i) list.AddPlaylistItem("/m/new.avi", "");
  return loaded + "|" + std::to_string(count) + "|" + playlist.SaveDefaultPlaylist(list, folders);
}

#ifdef _WIN32
// A default playlist that another program keeps to itself is reported with the reason, keeps
// the rows, and is neither replaced nor deleted at exit; the rows go to the per-user folder.
TEST(DefaultPlaylistTest, AFileThatCannotBeReadIsLeftAlone) {
  TempFolder temp;
  const DataFolders folders{temp.File("program/"), temp.File("profile/")};
  const std::string path = temp.Write("program/playlist.mpl", "[Media files]\r\n0=/m/old.avi\r\n");
  {
    const testing::HeldFile held(path, GENERIC_READ, 0);
    ASSERT_TRUE(held);
    const std::string reported =
        "Cannot open file " + path + ". " + ReadErrorText(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(RunOnceHere(folders, 0), reported + "|1|");
    EXPECT_EQ(RunOnceHere(folders, 2), reported + "|1|");
  }
  EXPECT_EQ(TempFolder::Read(path), "[Media files]\r\n0=/m/old.avi\r\n");
  Playlist moved;
  EXPECT_EQ(LoadPlaylist(moved, folders.user_profile_folder + "playlist.mpl"), "");
  EXPECT_EQ(moved.Count(), 2);
  EXPECT_EQ(RunOnceHere(folders, 2), "|2|");  // the next start reads the per-user file
}

// A read-only default playlist is read, but the rows of the exit go to the per-user folder.
TEST(DefaultPlaylistTest, AReadOnlyFileIsReadAndLeftAlone) {
  TempFolder temp;
  const DataFolders folders{temp.File("program/"), temp.File("profile/")};
  const std::string path = temp.Write("program/playlist.mpl", "[Media files]\r\n0=/m/old.avi\r\n");
  ASSERT_TRUE(testing::SetReadOnly(path, true));
  EXPECT_EQ(RunOnceHere(folders, 2), "|1|");
  EXPECT_EQ(TempFolder::Read(path), "[Media files]\r\n0=/m/old.avi\r\n");
  EXPECT_EQ(RunOnceHere(folders, 0), "|2|");  // the per-user file, emptied and deleted
  EXPECT_FALSE(
      std::filesystem::exists(testing::FsPath(folders.user_profile_folder + "playlist.mpl")));
  EXPECT_TRUE(std::filesystem::exists(testing::FsPath(path)));
  testing::SetReadOnly(path, false);
}
#else
// Modes, owners and FIFOs are POSIX facts.
std::string RunOnce(const DataFolders& folders, bool unprivileged, int rows_at_exit) {
  return testing::RunInChild([&] { return RunOnceHere(folders, rows_at_exit); }, unprivileged,
                             std::chrono::seconds(10))
      .value_or("blocked");
}

// A default playlist that cannot be read is reported with the reason, keeps the rows, and is
// neither replaced nor deleted at exit; the rows go to the per-user folder instead.
TEST(DefaultPlaylistTest, AFileThatCannotBeReadIsLeftAlone) {
  const bool unprivileged = testing::NoUnprivilegedUser().empty();
  const struct {
    const char* name;
    int kind;  // 0 mode 000 (own), 1 another user's mode 600, 2 FIFO
  } cases[] = {{"own, mode 000", 0}, {"another user's, mode 600", 1}, {"FIFO", 2}};
  for (const auto& c : cases) {
    if (c.kind < 2 && !unprivileged) continue;
    if (c.kind == 1 && !testing::CanGiveFilesAway()) continue;
    TempFolder temp;
    const DataFolders folders{temp.Path() + "program/", temp.Path() + "profile/"};
    std::filesystem::create_directories(folders.program_folder);
    testing::GiveToUnprivilegedUser(temp.Path());
    const std::string path = folders.program_folder + "playlist.mpl";
    if (c.kind == 2) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      temp.Write("program/playlist.mpl", "[Media files]\r\n0=/m/old.avi\r\n");
      if (c.kind == 0) testing::GiveToUnprivilegedUser(path);
      ASSERT_EQ(::chmod(path.c_str(), c.kind == 0 ? 0 : 0600), 0);
    }
    const std::string reason = c.kind == 2 ? "Not a regular file\n" : ReadErrorText(EACCES);
    const std::string reported = "Cannot open file " + path + ". " + reason;

    // An empty playlist at exit does not delete it.
    EXPECT_EQ(RunOnce(folders, c.kind < 2, 0), reported + "|1|") << c.name;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.name;
    // Rows at exit go to the per-user folder.
    EXPECT_EQ(RunOnce(folders, c.kind < 2, 2), reported + "|1|") << c.name;
    if (c.kind < 2) {
      EXPECT_EQ(TempFolder::Read(path), "[Media files]\r\n0=/m/old.avi\r\n");
    } else {
      EXPECT_TRUE(std::filesystem::is_fifo(path));
    }
    Playlist moved;
    EXPECT_EQ(LoadPlaylist(moved, folders.user_profile_folder + "playlist.mpl"), "") << c.name;
    EXPECT_EQ(moved.Count(), 2) << c.name;
    // The next start reads the per-user file.
    EXPECT_EQ(RunOnce(folders, c.kind < 2, 2), "|2|") << c.name;
  }
}
#endif  // _WIN32

// Every line break a plain list may carry, in a folder whose name the ANSI code page cannot
// write: a text-mode read would join the CR-separated rows, a narrow file name would not open.
TEST(LoadPlaylistTest, ReadsEveryLineBreakFromAFolderOutsideTheAnsiCodePage) {
  TempFolder folder;
  const std::string path =
      folder.Write("ő-ж-日本/lista.m3u", "a.avi\rb ő.avi\r\nc 日本.avi\nd.avi");
  Playlist list;
  ASSERT_EQ(LoadPlaylist(list, path), "");
  std::vector<std::string> media;
  for (const PlaylistItem& row : list.Rows()) media.push_back(row.MediaPath);
  EXPECT_THAT(media, ::testing::ElementsAre(
                         folder.File("ő-ж-日本/a.avi"), folder.File("ő-ж-日本/b ő.avi"),
                         folder.File("ő-ж-日本/c 日本.avi"), folder.File("ő-ж-日本/d.avi")));
  ASSERT_EQ(SavePlaylist(list, path, true, kOptions), "");
  EXPECT_EQ(TempFolder::Read(path), "a.avi\r\nb ő.avi\r\nc 日本.avi\r\nd.avi\r\n");
}

TEST(IsPlaylistFileTest, KnowsMplAndM3uOnly) {
  EXPECT_TRUE(IsPlaylistFile("/x/list.M3u"));
  EXPECT_TRUE(IsPlaylistFile("/x/list.mpl"));
  EXPECT_FALSE(IsPlaylistFile("/x/list.asx"));
  EXPECT_FALSE(IsPlaylistFile("/x.mpl/list"));
}

}  // namespace
}  // namespace orv
