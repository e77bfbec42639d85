/*
 * Pins down how a playlist reorders, deletes, shows and refuses rows, and how a captured selection
 * outlasts a change of the live one. The move and delete tests build a list with Rows and read it
 * back with Show, so order and selection are compared together as one short string. The other
 * tests look at row fields, refusal messages and the captured selection directly.
 */
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Rows named by letters; `selected` holds the letters selected.
Playlist Rows(const std::string& names, const std::string& selected) {
  Playlist list;
  for (const char name : names) list.AddPlaylistItem(std::string("/m/") + name, "");
  for (int i = 0; i < list.Count(); ++i) {
    list.SetRowSelected(i, selected.find(names[static_cast<size_t>(i)]) != std::string::npos);
  }
  return list;
}

// The rows as letters, a selected row in upper case... written as "a B C d".
std::string Show(const Playlist& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    // The path is "/m/" plus one letter, so its last character names the row; the case change
    // below holds for lower-case letters only.
    const char name = list.Row(i).MediaPath.back();
    text += list.IsRowSelected(i) ? static_cast<char>(name - 'a' + 'A') : name;
  }
  return text;
}

TEST(PlaylistTest, MovesWalkTheSnapshot) {
  const struct {
    const char* rows;
    const char* selected;
    bool up;
    const char* after;
  } cases[] = {
      {"abcd", "bc", true, "BCad"},   {"abcd", "bc", false, "adBC"},  {"abc", "ab", true, "BAc"},
      {"abc", "bc", false, "aCB"},    {"abc", "", true, "abc"},       {"abc", "", false, "abc"},
      {"abcd", "ad", true, "AbDc"},   {"abcd", "a", true, "Abcd"},    {"abcd", "d", false, "abcD"},
      {"abcde", "bd", true, "BaDce"}, {"abcd", "abcd", true, "BCDA"},
  };
  // A selected row at the edge stays put, but the ones behind it still move: "abc" with a and b
  // going up keeps a, then b swaps with it, giving "BAc". With all of "abcd" selected, b, c and d
  // pass a in turn, giving "BCDA".
  for (const auto& c : cases) {
    Playlist list = Rows(c.rows, c.selected);
    c.up ? list.MoveSelectedUp() : list.MoveSelectedDown();
    EXPECT_EQ(Show(list), c.after) << c.rows << " " << c.selected << (c.up ? " up" : " down");
  }
}

TEST(PlaylistTest, DeleteRemovesTheSelectedRowsAndSelectsTheCurrentOne) {
  Playlist list = Rows("abcde", "bd");
  // The current row is an index: once b and d are gone, row 1 holds c, and that row ends up
  // selected.
  list.SetCurrentRow(1);
  list.DeleteSelectedItems();
  EXPECT_EQ(Show(list), "aCe");

  Playlist none = Rows("ab", "");
  none.SetCurrentRow(0);
  none.DeleteSelectedItems();
  EXPECT_EQ(Show(none), "Ab");

  Playlist all = Rows("ab", "ab");
  all.SetCurrentRow(1);
  all.DeleteSelectedItems();
  EXPECT_EQ(all.Count(), 0);

  Playlist empty;
  empty.DeleteSelectedItems();
  EXPECT_EQ(empty.Count(), 0);
}

TEST(PlaylistTest, RowsShowFileNamesOrDvdTitles) {
  const struct {
    PathStyle style;
    const char* media;
    const char* second;
    const char* media_column;
    const char* subtitle_column;
  } cases[] = {
      {PathStyle::kWindows, "DVD://3", "D:", "DVD Title 3", "D:"},
      {PathStyle::kWindows, "dvd://", "C:\\MOVIE", "DVD Title ", "C:\\MOVIE"},
      {PathStyle::kWindows, "C:\\m\\a.avi", "C:\\s\\a.srt,C:\\s\\b.srt", "a.avi", "b.srt"},
      {PathStyle::kWindows, "http://host/x.avi", "", "//host/x.avi", ""},
      {PathStyle::kPosix, "/m/a b.avi", "/s/a.srt", "a b.avi", "a.srt"},
      {PathStyle::kPosix, "http://host/x.avi", "", "x.avi", ""},
      {PathStyle::kPosix, "/m/", "", "", ""},
  };
  // Windows style cuts after the last backslash or colon, so a URL keeps "//host/x.avi"; POSIX
  // style cuts after the last slash. The second value of a DVD row is shown whole.
  for (const auto& c : cases) {
    Playlist list(c.style);
    list.AddPlaylistItem(c.media, c.second);
    const PlaylistItem& row = list.Row(0);
    EXPECT_EQ(row.MediaColumn, c.media_column) << c.media;
    EXPECT_EQ(row.SubtitleColumn, c.subtitle_column) << c.media;
    EXPECT_EQ(row.MediaPath, c.media);
    EXPECT_EQ(row.SubtitlePath, c.second);
  }
  Playlist list(PathStyle::kPosix);
  list.AddPlaylistItem("dvd://1", "/dev/sr0");
  list.SetItemSubtitle(0, "/s/x.srt");
  EXPECT_EQ(list.Row(0).SubtitleColumn, "x.srt");
}

TEST(PlaylistTest, RowsThatNoPlaylistFileHoldsAreRefused) {
  const struct {
    std::string media;
    std::string second;
    bool refused;
  } cases[] = {
      {"/m/new\nline.avi", "", true},
      {"/m/a.avi", "/m/a\r.srt", true},
      {std::string("/m/nul\0.avi", 11), "", true},
      {"/m/esc\x1B.avi", "", true},
      {"/m/tab\there.avi", "", false},
      {"/m/#1 Hit.avi", "/m/\xE1rv.srt", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    const std::string message = RefusedPlaylistEntry(c.media, c.second);
    EXPECT_EQ(!message.empty(), c.refused) << c.media;
    if (c.refused) {
      // The message has to quote the entry that does not fit: the second one when the media path
      // is fine, else the media path.
      EXPECT_NE(message.find(FitsPlaylistFile(c.media) ? c.second : c.media), std::string::npos);
    }
  }
}

TEST(TListBoxSelectionTest, RemembersTheSelectionAsItWas) {
  Playlist list = Rows("abc", "ac");
  TListBoxSelection selection(list);
  list.DeselectAll();
  EXPECT_TRUE(selection.IsSelected(0));
  EXPECT_FALSE(selection.IsSelected(1));
  EXPECT_TRUE(selection.IsSelected(2));
  EXPECT_FALSE(selection.IsSelected(-1));
  EXPECT_FALSE(selection.IsSelected(3));
  // Capture reads the list again, where DeselectAll has left nothing selected.
  selection.Capture();
  EXPECT_EQ(selection.SelectedCount(), 0);
}

}  // namespace
}  // namespace orv
