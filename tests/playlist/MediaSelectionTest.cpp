/*
 * Runs the media selection against a fake window and compares the calls it makes with expected
 * lists. Each drop or dialog test builds a RecordingView, sets its panel and auto-start state,
 * hands over file names and then reads what the view wrote down. The order of the calls is part of
 * the expectation, since opening, showing the panel, adding rows and starting must follow one
 * another as listed. The remaining tests check free functions by their results alone: sorting by
 * extension, the dialog filter, joining subtitle names and finding the read-me file.
 */
#include "playlist/MediaSelection.h"

#include <set>

#include <gmock/gmock.h>

#include "TempFolder.h"
#include "localization/Langunit.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Writes down what the selection asks of the window, one line per call.
class RecordingView : public MediaSelectionView {
 public:
  bool PlaylistVisible() const override { return visible; }
  // Looks at x alone and ignores whether the panel is shown. A point can therefore lie over the
  // place of a hidden playlist, and the selection has to check PlaylistVisible() as well to treat
  // such a drop as one made elsewhere.
  bool IsOverPlaylist(DropPoint point) const override { return point.x == kOverPlaylist.x; }
  int PlaylistRowAt(DropPoint point) const override { return point.y; }
  // Really flips the state, so a later PlaylistVisible() in the same drop sees the panel open.
  // Without this, a selection that asks again for each file would record several toggles.
  void TogglePlaylistPanel() override {
    visible = !visible;
    calls.push_back("toggle");
  }
  // The bar keeps the two arguments apart, so an item without a second path is recorded with a
  // trailing bar, as in "add /m/a.avi|".
  void AddPlaylistItem(const std::string& media, const std::string& second) override {
    calls.push_back("add " + media + "|" + second);
  }
  void SetItemSubtitle(int row, const std::string& subtitle) override {
    calls.push_back("row " + std::to_string(row) + " subtitle " + subtitle);
  }
  void LoadPlaylistFile(const std::string& file_name) override {
    calls.push_back("load " + file_name);
  }
  void SetFileText(const std::string& name) override { calls.push_back("file " + name); }
  void SetSubtitleText(const std::string& text) override { calls.push_back("sub " + text); }
  void ChooseMediaFile(const std::string& name) override { calls.push_back("media " + name); }
  // Counted apart from calls, so the expected call lists need no entry for it.
  void BringToFront() override { ++fronts; }
  bool AutoStartDragDrop() const override { return auto_start; }
  void Start() override { calls.push_back("start"); }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  // The x of a point over the playlist; y names the row under it (-1: none).
  static constexpr DropPoint kOverPlaylist{1, 0};

  bool visible = true;
  bool auto_start = false;
  int fronts = 0;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
};

// Its x of 0 differs from the 1 of kOverPlaylist, which is what puts it outside the playlist.
constexpr DropPoint kElsewhere{0, -1};
DropPoint OverRow(int row) { return {RecordingView::kOverPlaylist.x, row}; }

// Only the last extension of the file name counts, in any letter case: "a.srt.avi" is media and
// "a.avi.srt" a subtitle. A dot in a folder name does not count, "m3u8" does not pass for "m3u",
// and whatever is not recognised falls to media.
TEST(MediaSelectionTest, DroppedFilesAreSortedByExtension) {
  const struct {
    const char* name;
    DroppedKind kind;
  } cases[] = {
      {"/m/a.srt", DroppedKind::kSubtitle},  {"/m/a.SUB", DroppedKind::kSubtitle},
      {"/m/a.Txt", DroppedKind::kSubtitle},  {"/m/a.zip", DroppedKind::kSubtitle},
      {"/m/a.vob", DroppedKind::kSubtitle},  {"/m/a.m3u", DroppedKind::kPlaylist},
      {"/m/a.MPL", DroppedKind::kPlaylist},  {"/m/a.avi", DroppedKind::kMedia},
      {"/m/a.srt.avi", DroppedKind::kMedia}, {"/m/a.avi.srt", DroppedKind::kSubtitle},
      {"/m.srt/a", DroppedKind::kMedia},     {"/m/srt", DroppedKind::kMedia},
      {"/m/a.", DroppedKind::kMedia},        {"/m/a.m3u8", DroppedKind::kMedia},
  };
  for (const auto& c : cases) EXPECT_EQ(SortDroppedFile(c.name), c.kind) << c.name;
}

// A file's position in the drop matters. The first file, if media and not dropped onto the shown
// playlist, is opened directly; when more files were dropped it is also added as a row, after a
// hidden panel has been shown. A media file in second place is only added, even when a subtitle
// came before it.
TEST(MediaSelectionTest, DropsFollowTheirPlaceAndThePlaylistPanel) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    // The state of the panel before the drop; the selection may toggle it on the way.
    bool visible;
    DropPoint point;
    bool option;  // start playing after a drop
    std::vector<std::string> calls;
  } cases[] = {
      {"three media with the playlist hidden",
       {"/m/a.avi", "/m/b.avi", "/m/c.avi"},
       false,
       kElsewhere,
       true,
       {"media /m/a.avi", "toggle", "add /m/a.avi|", "add /m/b.avi|", "add /m/c.avi|", "start"}},
      {"three media with the playlist shown, not over it",
       {"/m/a.avi", "/m/b.avi", "/m/c.avi"},
       true,
       kElsewhere,
       false,
       {"media /m/a.avi", "add /m/a.avi|", "add /m/b.avi|", "add /m/c.avi|"}},
      {"one media file", {"/m/a.avi"}, true, kElsewhere, false, {"media /m/a.avi"}},
      {"one media file, starting",
       {"/m/a.avi"},
       true,
       kElsewhere,
       true,
       {"media /m/a.avi", "start"}},
      {"one media file over the hidden playlist's place",
       {"/m/a.avi"},
       false,
       OverRow(0),
       true,
       {"media /m/a.avi", "start"}},
      {"media onto the shown playlist never start",
       {"/m/a.avi", "/m/b.avi"},
       true,
       OverRow(0),
       true,
       {"add /m/a.avi|", "add /m/b.avi|"}},
      {"subtitle onto a row", {"/m/a.srt"}, true, OverRow(1), true, {"row 1 subtitle /m/a.srt"}},
      {"subtitle onto the playlist below its rows", {"/m/a.srt"}, true, OverRow(-1), true, {}},
      {"subtitle elsewhere", {"/m/a.SRT"}, true, kElsewhere, true, {"sub /m/a.SRT"}},
      {"subtitle over the hidden playlist's place",
       {"/m/a.zip"},
       false,
       OverRow(0),
       true,
       {"sub /m/a.zip"}},
      {"subtitle first, then media: the media file is second",
       {"/m/a.srt", "/m/b.avi"},
       true,
       kElsewhere,
       true,
       {"sub /m/a.srt", "add /m/b.avi|", "start"}},
      {"playlist file with the playlist hidden",
       {"/m/l.m3u"},
       false,
       kElsewhere,
       true,
       {"load /m/l.m3u", "toggle", "start"}},
      {"playlist file onto the shown playlist",
       {"/m/l.MPL"},
       true,
       OverRow(0),
       true,
       {"load /m/l.MPL", "start"}},
      {"playlist file without the option",
       {"/m/l.m3u"},
       true,
       kElsewhere,
       false,
       {"load /m/l.m3u"}},
      {"the last file decides: media onto the playlist after a playlist file",
       {"/m/l.m3u", "/m/a.avi"},
       true,
       OverRow(0),
       true,
       {"load /m/l.m3u", "add /m/a.avi|"}},
      {"the last file decides: a playlist file after media onto the playlist",
       {"/m/a.avi", "/m/l.m3u"},
       true,
       OverRow(0),
       true,
       {"add /m/a.avi|", "load /m/l.m3u", "start"}},
      {"a subtitle leaves the decision alone",
       {"/m/a.avi", "/m/a.srt"},
       true,
       kElsewhere,
       true,
       {"media /m/a.avi", "add /m/a.avi|", "sub /m/a.srt", "start"}},
      {"nothing dropped", {}, false, kElsewhere, true, {}},
  };
  for (const auto& c : cases) {
    // A new view for each case, because the recorded calls and a toggled panel would otherwise
    // carry over into the next one.
    RecordingView view;
    view.visible = c.visible;
    view.auto_start = c.option;
    MediaSelection(view).OnDropFiles(c.files, c.point);
    EXPECT_THAT(view.calls, ElementsAreArray(c.calls)) << c.what;
    // One call per dropped file, subtitles included, and none for an empty drop.
    EXPECT_EQ(view.fronts, static_cast<int>(c.files.size())) << c.what;
    EXPECT_THAT(view.errors, IsEmpty()) << c.what;
  }
}

TEST(MediaSelectionTest, ADroppedNameNoPlaylistCanHoldIsRefusedAndTheRestArrives) {
  RecordingView view;
  view.auto_start = true;
  // The first name has a line break, yet it is still opened, as opening stores no row. Only its
  // playlist row is refused, so "media" appears without the matching "add", while c.avi is added
  // and playback starts as usual.
  MediaSelection(view).OnDropFiles({"/m/a\nb.avi", "/m/c.avi", "/m/d\re.avi"}, kElsewhere);
  EXPECT_THAT(view.calls, ElementsAre("media /m/a\nb.avi", "add /m/c.avi|", "start"));
  ASSERT_EQ(view.errors.size(), 1u);  // one message names both
  EXPECT_THAT(view.errors[0], HasSubstr("/m/a\nb.avi"));
  EXPECT_THAT(view.errors[0], HasSubstr("/m/d\re.avi"));

  // Subtitles set on a row pass the same check. A tab is accepted but the control character 0x01
  // is not, so the row keeps the first subtitle and the second ends up in the error.
  RecordingView rows;
  MediaSelection(rows).OnDropFiles({"/m/a\tb.srt", "/m/c\x01.srt"}, OverRow(0));
  EXPECT_THAT(rows.calls, ElementsAre("row 0 subtitle /m/a\tb.srt"));
  ASSERT_EQ(rows.errors.size(), 1u);
  EXPECT_THAT(rows.errors[0], HasSubstr("/m/c\x01.srt"));
}

// The dialog differs from a drop: several media files do not open a hidden panel, while a playlist
// file does. The first file alone picks the path. If it is a playlist, the others are ignored; if
// it is media, a later "l.m3u" becomes an ordinary row.
TEST(MediaSelectionTest, ChosenMediaFiles) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    bool visible;
    std::vector<std::string> calls;
  } cases[] = {
      {"cancelled", {}, true, {}},
      {"one file", {"/m/a.avi"}, false, {"file /m/a.avi"}},
      {"three files, the playlist stays hidden",
       {"/m/a.avi", "/m/b.avi", "/m/c.avi"},
       false,
       {"file /m/a.avi", "add /m/a.avi|", "add /m/b.avi|", "add /m/c.avi|"}},
      {"a playlist file with two media files",
       {"/m/l.m3u", "/m/a.avi", "/m/b.avi"},
       false,
       {"load /m/l.m3u", "toggle"}},
      {"a playlist file with the playlist shown", {"/m/l.mpl"}, true, {"load /m/l.mpl"}},
      {"only the first file is looked at",
       {"/m/a.avi", "/m/l.m3u"},
       true,
       {"file /m/a.avi", "add /m/a.avi|", "add /m/l.m3u|"}},
  };
  for (const auto& c : cases) {
    RecordingView view;
    view.visible = c.visible;
    MediaSelection(view).MediaFilesChosen(c.files);
    EXPECT_THAT(view.calls, ElementsAreArray(c.calls)) << c.what;
    EXPECT_THAT(view.errors, IsEmpty()) << c.what;
  }
}

// A refused name does not undo the rows already added from the same choice.
TEST(MediaSelectionTest, ChosenNamesNoPlaylistCanHoldAreRefused) {
  RecordingView view;
  MediaSelection(view).MediaFilesChosen({"/m/a.avi", "/m/b\nc.avi"});
  EXPECT_THAT(view.calls, ElementsAre("file /m/a.avi", "add /m/a.avi|"));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_THAT(view.errors[0], HasSubstr("/m/b\nc.avi"));
}

// With no language loaded the built-in Hungarian labels are used. Both "." and "?" turn into "*.",
// so ".a?b;?c" becomes "*.a*.b;*.c". An empty type list leaves an empty pattern between two bars.
TEST(MediaSelectionTest, MediaDialogFilterFromTheFileTypes) {
  const struct {
    const char* file_types;
    const char* filter;
  } cases[] = {
      {".avi;.mpg;.mpeg;.mpe;.wmv;.asf;.mov;.qt;.rm;.rmvb;.mpl",
       "Film fileok|*.avi;*.mpg;*.mpeg;*.mpe;*.wmv;*.asf;*.mov;*.qt;*.rm;*.rmvb;*.mpl|"
       "Minden file|*.*"},
      {".avi;.mkv", "Film fileok|*.avi;*.mkv|Minden file|*.*"},
      {"", "Film fileok||Minden file|*.*"},
      {".a?b;?c", "Film fileok|*.a*.b;*.c|Minden file|*.*"},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaDialogFilter(c.file_types), c.filter);
}

// Entry 101 of the language replaces the whole filter, labels and bars included, and every %l in
// it receives the expanded type list.
TEST(MediaSelectionTest, MediaDialogFilterFromTheLanguage) {
  testing::TempFolder folder;
  folder.Write("lang/enu.lng", "[OpenDialogs]\r\n101=Films|%l|Also %l|Any|*.*\r\n");
  folder.Write("lang/deu.lng", "[OpenDialogs]\r\n101=Filme|*.mkv\r\n");
  // Has to come before LoadLanguage, which finds "enu" as lang/enu.lng below this folder.
  Languages().SetProgramFolder(folder.Path());
  ASSERT_TRUE(Languages().LoadLanguage("enu"));
  EXPECT_EQ(MediaDialogFilter(".avi;.mkv"), "Films|*.avi;*.mkv|Also *.avi;*.mkv|Any|*.*");
  ASSERT_TRUE(Languages().LoadLanguage("deu"));
  EXPECT_EQ(MediaDialogFilter(".avi"), "Filme|*.mkv");  // without %l, used unchanged
  // Languages() keeps its state between calls, so a language left loaded would change the labels
  // other tests expect.
  Languages().UnloadLanguage();
}

// Commas stand only between names: none gives an empty text and one name comes back unchanged.
TEST(MediaSelectionTest, SeveralSubtitlesAreJoinedByCommas) {
  EXPECT_EQ(JoinSubtitleFiles({}), "");
  EXPECT_EQ(JoinSubtitleFiles({"/m/a.srt"}), "/m/a.srt");
  EXPECT_EQ(JoinSubtitleFiles({"/m/a.srt", "/m/b.srt", "/n/c.sub"}), "/m/a.srt,/m/b.srt,/n/c.sub");
}

// An empty language looks for the Hungarian file first. If the wanted file is absent the English
// path is returned without a check that it exists, as the "deu" case with only orv_hun.txt present
// shows, so a caller may receive a path to no file.
TEST(MediaSelectionTest, ReadMeOfTheLanguageOrEnglish) {
  const struct {
    const char* language;
    std::set<std::string> present;
    const char* opened;
  } cases[] = {
      {"", {"/p/orv_hun.txt", "/p/orv_enu.txt"}, "/p/orv_hun.txt"},
      {"", {"/p/orv_enu.txt"}, "/p/orv_enu.txt"},
      {"enu", {"/p/orv_hun.txt", "/p/orv_enu.txt"}, "/p/orv_enu.txt"},
      {"deu", {"/p/orv_hun.txt"}, "/p/orv_enu.txt"},  // not looked for further
      {"deu", {"/p/orv_deu.txt"}, "/p/orv_deu.txt"},
  };
  for (const auto& c : cases) {
    // Stands in for the disk, so the search order is tested without creating files.
    const auto exists = [&](const std::string& path) { return c.present.count(path) > 0; };
    EXPECT_EQ(ReadMeFile(c.language, "/p/", exists), c.opened) << c.language;
  }
}

}  // namespace
}  // namespace orv
