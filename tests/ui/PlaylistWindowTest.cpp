// The main window's texts, playlist dialogs and default button, with names as bytes; the
// ".asx" file read back by an XML parser.
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>

#include <filesystem>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "app/HistoryCombo.h"
#include "app/MainUnitHandoff.h"
#include "core/IniFile.h"
#include "localization/ui/FileDialogSpec.h"
#include "localization/ui/Translation.h"
#include "playlist/PlaylistFiles.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::MainWindowTest;
using testing::TempFolder;

// A file URL as the desktop's dialog hands it over: every byte of the path kept.
QUrl FileUrl(const std::string& path) {
  return QUrl::fromEncoded(QByteArray("file://") +
                           QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Adds scripted file dialogs to the main window fixture: answers_ is the queue of paths still to
// be handed out, and opened_in_ the folder of each dialog shown, in order.
class PlaylistWindowTest : public MainWindowTest {
 protected:
  // The answer hook is static and its lambda captures this fixture, so it has to be cleared before
  // the fixture is gone, or a dialog in a later test would call into a dead object.
  ~PlaylistWindowTest() override { FileDialogSpec::TestAnswer() = nullptr; }

  // The next dialogs answer with these files, the first dialog with the first file.
  void Choose(std::vector<std::string> paths, int filter = -1) {
    // A new call replaces whatever answers were left over, but opened_in_ keeps growing for the
    // whole test.
    answers_ = std::move(paths);
    FileDialogSpec::TestAnswer() = [this, filter](QFileDialog& dialog) {
      // Recorded before a file is handed back, so this is where the dialog opened and not the
      // folder of the answer.
      opened_in_.push_back(dialog.directory().absolutePath());
      // The default of -1 leaves the filter the dialog itself has selected; any other value has to
      // be a valid index into its name filters.
      if (filter >= 0) dialog.selectNameFilter(dialog.nameFilters().at(filter));
      QList<QUrl> chosen;
      // Once the queue is used up, a dialog gets an empty list, as if nothing had been chosen.
      if (!answers_.empty()) {
        chosen << FileUrl(answers_.front());
        answers_.erase(answers_.begin());
      }
      return chosen;
    };
  }
  std::vector<std::string> MediaOf(const Playlist& list) const {
    std::vector<std::string> media;
    for (const PlaylistItem& row : list.Rows()) media.push_back(row.MediaPath);
    return media;
  }

  std::vector<std::string> answers_;
  std::vector<QString> opened_in_;
};

// The hex escapes end only at a character that is not a hex digit, so a letter from a to f right
// after one would be absorbed into it. Keep that in mind when changing the names.
TEST_F(PlaylistWindowTest, ValuesThatAreNotUtf8SurviveAStartAndAnExit) {
  // Written on Windows in code page 1250: "á" is the byte E1, "ő" the byte F5.
  const std::string ini =
      "[Main]\r\nLastFile=C:\\filmek\\\xE1rv.avi\r\nLastSubFile=C:\\filmek\\\xE1rv.srt\r\n"
      "Parameters=-title \xF5sz\r\nPlaylist=1\r\n[DVD]\r\nLastDVDFolder=D:\\\xE1lom\r\n"
      "ALang=h\xFA\r\n[Files]\r\nItem1=C:\\filmek\\m\xE1sik.avi\r\n"
      "[Subtitles]\r\nItem1=C:\\\xE9n.srt\r\n";
  // Both files have to be in place before Create(), because the window reads them as it starts.
  temp_.Write("program/orv.ini", ini);
  temp_.Write("program/playlist.mpl",
              "[Media files]\r\n0=/filmek/\xE1rv.avi\r\n[Subtitles]\r\n0=/filmek/\xE1rv.srt\r\n");
  TORVMainForm& w = Create();
  const QAbstractItemModel* rows = w.lbPlaylist->model();
  // The rows show only the file name without its folder, media in column 0 and subtitle in column
  // 1, and ToBytes() has to give back the single byte E1.
  EXPECT_EQ(ToBytes(rows->data(rows->index(0, 0)).toString()), "\xE1rv.avi");
  EXPECT_EQ(ToBytes(rows->data(rows->index(0, 1)).toString()), "\xE1rv.srt");
  Destroy();

  // Read from disk only after Destroy(), so it reflects the exit too. The other object parses the
  // text prepared above, and only the listed keys are compared, so other keys and the layout may
  // differ.
  const IniFile original(ProgramIni());
  IniFile written;
  written.SetText(ini);
  for (const auto& [section, key] :
       std::vector<std::pair<const char*, const char*>>{{"Main", "LastFile"},
                                                        {"Main", "LastSubFile"},
                                                        {"Main", "Parameters"},
                                                        {"DVD", "LastDVDFolder"},
                                                        {"DVD", "ALang"},
                                                        {"Files", "Item1"},
                                                        {"Subtitles", "Item1"}}) {
    EXPECT_EQ(original.Value(section, key), written.Value(section, key)) << section << key;
  }
  const IniFile playlist(program_ + "playlist.mpl");
  EXPECT_EQ(playlist.Value("Media files", "0"), "/filmek/\xE1rv.avi");
  EXPECT_EQ(playlist.Value("Subtitles", "0"), "/filmek/\xE1rv.srt");
}

TEST_F(PlaylistWindowTest, APlaylistNamedInAnotherCodePageIsChosenLoadedAndSaved) {
  // The entry is relative, so loading has to resolve it against the folder of the list, which
  // gives "lists/\xE1rv.avi" under the temporary folder.
  const std::string list = temp_.Write("lists/\xE1lista.m3u", "\xE1rv.avi\r\n");
  TORVMainForm& w = Create();
  // The first path answers the load dialog and the second the save dialog, so the triggers below
  // have to keep this order.
  Choose({list, temp_.File("lists/m\xE1sol.m3u")});
  w.ActionPlLoad->trigger();
  EXPECT_THAT(messages_, ElementsAre());
  EXPECT_THAT(MediaOf(w.playlist()), ElementsAre(temp_.File("lists/\xE1rv.avi")));
  w.ActionPlSave->trigger();
  EXPECT_EQ(TempFolder::Read(temp_.File("lists/m\xE1sol.m3u")),
            temp_.File("lists/\xE1rv.avi") + "\r\n");
}

TEST_F(PlaylistWindowTest, ANameWithALineBreakIsRefusedAndTheRowsStay) {
  TORVMainForm& w = Create({"/m/new\nline.avi"});
  // The start argument reaches the edit field with its line break intact; it is adding it to the
  // list that gets refused.
  EXPECT_EQ(ToBytes(w.comboFile->currentText()), "/m/new\nline.avi");
  w.ActionPlAdd->trigger();
  EXPECT_EQ(w.playlist().Count(), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("/m/new\nline.avi")))
      << messages_[0].toStdString();

  w.SetMediaFile(QStringLiteral("/m/kept.avi"));
  w.ActionPlAdd->trigger();
  // A lone carriage return in the subtitle field is enough to refuse the row, which raises the
  // message count from 1 to 2.
  w.comboSub->setEditText(QStringLiteral("/m/a\r.srt"));
  w.ActionPlAdd->trigger();
  EXPECT_EQ(messages_.size(), 2u);
  Destroy();
  const IniFile saved(program_ + "playlist.mpl");
  // Keys count rows from 0, so the single key "0" shows that neither refused row was saved.
  EXPECT_THAT(saved.ReadSection("Media files"), ElementsAre("0"));
  EXPECT_EQ(saved.Value("Media files", "0"), "/m/kept.avi");
}

// A second start hands its names over in one text; a line break inside a name survives that.
TEST_F(PlaylistWindowTest, AHandedOverNameWithALineBreakIsRefusedAsADroppedOneIs) {
  TORVMainForm& w = Create();
  MainWindowHandoff view(w);
  HandoffReceiver receiver(view);
  // The text is split at spaces but not at line breaks: "orv" is not taken as a file, and of the
  // three names that follow only "/m/b.avi" becomes a row.
  receiver.Carry(HandoffReceiver::ReadRequest({"orv /m/nl\nx.avi /m/b.avi /m/c\r.avi", 0}));
  EXPECT_THAT(MediaOf(w.playlist()), ElementsAre("/m/b.avi"));
  // Both refused names share one message instead of raising one each.
  ASSERT_EQ(messages_.size(), 1u);
  for (const char* name : {"/m/nl\nx.avi", "/m/c\r.avi"}) {
    EXPECT_TRUE(messages_[0].contains(QString::fromUtf8(name))) << messages_[0].toStdString();
  }
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Orv - ")));
}

TEST_F(PlaylistWindowTest, DataThatIsNoPlaylistLeavesTheRows) {
  std::string garbage;
  // Since 37 is odd, the products run through all 256 byte values before repeating, so 512 bytes
  // hold each value exactly twice, NUL, CR and LF included, and the data is the same on every run.
  for (int i = 0; i < 512; ++i) garbage += static_cast<char>(i * 37 % 256);
  const std::string mpl = temp_.Write("garbage.mpl", garbage);
  const std::string m3u = temp_.Write("garbage.m3u", garbage);
  TORVMainForm& w = Create();
  w.playlist().AddPlaylistItem("/m/a.avi", "/m/a.srt");
  Choose({mpl, m3u});
  w.ActionPlLoad->trigger();
  w.ActionPlLoad->trigger();
  EXPECT_THAT(MediaOf(w.playlist()), ElementsAre("/m/a.avi"));
  // One message for each failed load, in the order of the queue, so the first one names the ".mpl"
  // file.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[0].contains(QString::fromStdString(mpl)));
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("nem lejátszási lista")));
  Destroy();
  EXPECT_EQ(IniFile(program_ + "playlist.mpl").Value("Media files", "0"), "/m/a.avi");
}

TEST_F(PlaylistWindowTest, EnterPressesStartUnlessAButtonHasTheFocus) {
  TORVMainForm& w = Create();
  int starts = 0;
  int settings = 0;
  QObject::connect(w.ActionStart, &QAction::triggered, [&] { ++starts; });
  QObject::connect(w.ActionSettings, &QAction::triggered, [&] { ++settings; });
  w.show();
  QApplication::setActiveWindow(&w);
  // Without an active window focusWidget() may be null, and the key presses below would have no
  // target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Keys go where a real key press goes: to the widget with the focus.
  const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
  };

  w.comboFile->setFocus();
  // This file is never created, so the triggered start ends in a message, while the counter still
  // records the trigger.
  w.SetMediaFile(QString::fromStdString(temp_.File("missing.avi")));
  press(Qt::Key_Return);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(messages_.size(), 1u);  // the start looked for the file
  // Return with Shift must not start anything, so the count stays at 1.
  press(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(starts, 1);
  w.comboParams->setFocus();
  // The keypad's Enter is a separate key code with its own modifier, and has to work from the
  // parameters field as well.
  press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(starts, 2);

  // An entry completed from the history is taken as it stands.
  w.comboFile->SetHistory({"/m/abc.avi"});
  w.comboFile->setFocus();
  w.comboFile->setEditText(QString());
  // Typed key by key because completion reacts to typing: "/m/a" grows to the only history entry,
  // and the Return that follows must both keep that text and press Start.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("/m/a"));
  ASSERT_EQ(w.comboFile->currentText(), QStringLiteral("/m/abc.avi"));
  press(Qt::Key_Return);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/abc.avi"));

  // With the focus on a button, Return belongs to that button: settings goes to 1 and starts stays
  // at 3.
  w.btnSettings->setFocus();
  press(Qt::Key_Return);
  EXPECT_EQ(settings, 1);
  EXPECT_EQ(starts, 3);
}

TEST_F(PlaylistWindowTest, SaveDialogsShowEachPatternOnceAndTakeTheChosenFormat) {
  TORVMainForm& w = Create();
  EXPECT_EQ(w.SavePlDialog->NameFilters().join(QLatin1Char('|')),
            QStringLiteral("Playlist files (*.mpl)|WinAmp Playlist (*.m3u)|"
                           "Windows Media Playlist (*.asx)|Any file (*.*)"));
  EXPECT_EQ(w.OpenSubDialog->NameFilters().join(QLatin1Char('|')),
            QStringLiteral("Felirat fileok (*.sub *.srt *.txt *.zip *.vob)|Minden file (*.*)"));
  w.playlist().AddPlaylistItem("/m/a.avi", "");
  std::filesystem::create_directories(temp_.File("lists"));

  // The filter index follows the order of the save filters checked above. A name without an
  // extension gets one from the filter, so "two" with filter 1 becomes "two.m3u", and "Any file"
  // gives ".txt" with plain lines. An extension that was typed wins over the filter, as in the
  // last case.
  const struct {
    int filter;
    const char* typed;
    const char* saved;
    const char* begins;
  } cases[] = {{0, "one", "one.mpl", "[Settings]"},
               {1, "two", "two.m3u", "/m/a.avi"},
               {2, "three", "three.asx", "<ASX"},
               {3, "four", "four.txt", "/m/a.avi"},
               {0, "five.m3u", "five.m3u", "/m/a.avi"}};
  for (const auto& c : cases) {
    Choose({temp_.File(std::string("lists/") + c.typed)}, c.filter);
    w.ActionPlSave->trigger();
    EXPECT_TRUE(TempFolder::Read(temp_.File(std::string("lists/") + c.saved)).starts_with(c.begins))
        << c.saved;
  }
  // The extension is added before writing, so no file is left under the bare name.
  EXPECT_FALSE(std::filesystem::exists(temp_.File("lists/one")));
  EXPECT_THAT(messages_, ElementsAre());
}

TEST_F(PlaylistWindowTest, PlaylistDialogsOpenWhereOneWasLastUsed) {
  TORVMainForm& w = Create();
  std::filesystem::create_directories(temp_.File("first"));
  std::filesystem::create_directories(temp_.File("second"));
  // The save leaves "first" as the last folder, where the load then opens; the load's answer moves
  // it on to "second" for the relative save. That file does not exist at the time of the load, so
  // the folder is remembered regardless.
  Choose({temp_.File("first/a.m3u"), temp_.File("second/b.m3u"), temp_.File("second/b.m3u")});
  w.ActionPlSave->trigger();
  w.ActionPlLoad->trigger();
  w.ActionPlSaveRelative->trigger();
  ASSERT_EQ(opened_in_.size(), 3u);
  EXPECT_EQ(opened_in_[1], QString::fromStdString(temp_.Path() + "first"));
  EXPECT_EQ(opened_in_[2], QString::fromStdString(temp_.Path() + "second"));
}

// Every name a Linux folder may hold leaves the ".asx" file readable by an XML reader, with
// each row on its own line: a name that is UTF-8 without control characters comes back as it
// is, and every other one as an encoded "file:" address (or its own address), so no row is
// left out.
TEST(AsxFileTest, AnXmlReaderGetsEveryNameBack) {
  TempFolder folder;
  const std::vector<std::string> names = {
      "/m/say \"hi\".avi", "/m/tom & jerry.avi", "/m/a<b>c.avi",    "/m/it's.avi",
      "/m/tab\there.avi",  "/m/caf\xE9.avi",     "/m/\xFF\xFE.avi", "/m/two\r\nlines\n.avi",
      "/m/&amp;&#9;.avi",  "/m/\"/><x a='\">",   "/m/plain.avi",    "dvd://3",
  };
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::string& name : names) rows.emplace_back(name, "");
  // Rows with control characters are written too, as encoded addresses.
  rows.insert(rows.begin() + 2, {"/m/bell\x07.avi", ""});
  // The explicit length of 11 keeps the part after the NUL; without it the string would end at
  // "/m/nul".
  rows.insert(rows.begin(), {std::string("/m/nul\0.avi", 11), ""});
  Playlist list;
  list.AddPlaylistItems(rows);
  const std::string path = folder.File("list.asx");
  ASSERT_EQ(SavePlaylist(list, path, false), "");
  const std::string text = TempFolder::Read(path);

  // Bytes that are not valid UTF-8 would decode to replacement characters here, so a raw E9 in the
  // file could not come back as the original name.
  QXmlStreamReader xml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  std::vector<std::string> hrefs;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("ASX")) {
      EXPECT_EQ(xml.attributes().value(QLatin1String("version")), QLatin1String("3.0"));
    } else if (xml.name() == QLatin1String("Ref")) {
      hrefs.push_back(xml.attributes().value(QLatin1String("href")).toUtf8().toStdString());
    }
  }
  // A parse error also ends the loop above, so it has to be checked separately from the number of
  // references.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber()
                               << "\n"
                               << text;
  // Stops the test on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(hrefs.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& name = rows[i].first;
    // Plain means bytes 20 to 7E in hex, which includes quotes, "&" and "<": those names must come
    // back exactly. A tab (09) or the byte E9 makes a name not plain, and then an encoded address
    // is accepted too.
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x20 && byte < 0x7F;
    });
    if (plain) {
      EXPECT_EQ(hrefs[i], name);
    } else {
      EXPECT_TRUE(hrefs[i] == name || hrefs[i].starts_with("file:///m/")) << hrefs[i];
    }
  }
  // A first line, one line per row, a last line, each ended by CR LF.
  const auto count = [&text](std::string_view part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++found;
    }
    return found;
  };
  // The 12 names and the two inserted ones make 14 rows, so each count must be 16. Equal counts
  // for the pair and for its two halves rule out a stray CR or LF, such as a raw line break from
  // "two\r\nlines\n.avi".
  EXPECT_EQ(count("\r\n"), rows.size() + 2);
  EXPECT_EQ(count("\n"), rows.size() + 2);
  EXPECT_EQ(count("\r"), rows.size() + 2);
}

}  // namespace
}  // namespace orv
