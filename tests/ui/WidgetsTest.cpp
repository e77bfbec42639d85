/*
 * Checks the history combo box and the window showing the player's output, alone and as opened
 * from the main window. Output lines go in through AddLine and AddLines and are read back from the
 * memo; a long run may leave lines pending, which reach the view only while the event loop runs.
 * Tests of typing and focus first wait until their window is active, since key and focus handling
 * depends on it.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <algorithm>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "playback/OutputTail.h"
#include "playback/ui/ResultUnit.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

using testing::MainWindowTest;

// "/m/B.avi" is new and goes to the end of the list. "/M/A.AVI" differs from the first entry only
// in case and an empty text is no entry, so neither is added.
TEST(HistoryComboTest, AddsTheTextOnFocusLossOnceWhateverItsCase) {
  QWidget window;
  auto* combo = new HistoryCombo(&window);
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  combo->SetHistory({"/m/a.avi"});
  combo->setEditText(QStringLiteral("/m/B.avi"));
  combo->AddTextToHistory();
  combo->setEditText(QStringLiteral("/M/A.AVI"));
  combo->AddTextToHistory();
  combo->setEditText(QString());
  combo->AddTextToHistory();
  EXPECT_EQ(combo->History(), (std::vector<std::string>{"/m/a.avi", "/m/B.avi"}));

  // The combo box must hold the focus first, or moving it to the other field would cause no focus
  // loss. The text stays in the field after it was added.
  combo->setFocus();
  combo->setEditText(QStringLiteral("/m/c.avi"));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(combo->History().back(), "/m/c.avi");
  EXPECT_EQ(combo->currentText(), QStringLiteral("/m/c.avi"));
}

// Only the first entry starts with "/mo" when case is ignored; "/music/x.mp3" already differs at
// its third character. The completed text takes the spelling of the list, capital M included.
TEST(HistoryComboTest, TypingCompletesFromTheListIgnoringCase) {
  HistoryCombo combo(nullptr);
  combo.SetHistory({"/Movies/First.avi", "/music/x.mp3"});
  combo.show();
  combo.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
  combo.setFocus();
  combo.setEditText(QString());
  // Completion reacts to typing, so real key events go to the line edit; setting the text would
  // not trigger it.
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("/mo"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("/Movies/First.avi"));
}

// QComboBox selects the first item put into an empty list, which would replace the text being
// edited unless it is kept.
TEST(HistoryComboTest, SettingTheListKeepsTheText) {
  HistoryCombo combo(nullptr);
  combo.setEditText(QStringLiteral("/m/current.avi"));
  combo.SetHistory({"/m/old.avi"});
  EXPECT_EQ(combo.currentText(), QStringLiteral("/m/current.avi"));
}

TEST(ResultFormTest, ShowsLinesInOrderAndScrollsToTheEnd) {
  TResultForm form;
  form.show();
  form.AddLine(QStringLiteral("commandline: \"/m/a.avi\""));
  form.AddLines({"MPlayer 1.5", "Playing /m/a.avi."});
  // An empty batch must not leave a blank line.
  form.AddLines({});
  form.AddLine(QStringLiteral("...exited, code: 0"));
  EXPECT_EQ(form.Memo()->toPlainText(),
            QStringLiteral("commandline: \"/m/a.avi\"\nMPlayer 1.5\nPlaying /m/a.avi.\n"
                           "...exited, code: 0"));
  EXPECT_TRUE(form.Memo()->textCursor().atEnd());
  form.ClearOutput();
  EXPECT_EQ(form.Memo()->toPlainText(), QString());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("MPlayer kimenet"));
}

// The key goes to the memo, which would have the focus in use, and must still close the form
// around it.
TEST(ResultFormTest, EscPutsTheWindowAway) {
  TResultForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::setActiveWindow(&form);
  QTest::keyClick(form.Memo(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

// A run far longer than the window keeps: however the batches come, and whether the window
// is shown or not, the view never holds more than the kept lines, and ends with the command
// line, one line counting what was left out, and the latest lines in order up to the exit line.
TEST(ResultFormTest, ALongRunKeepsTheCommandLineAndTheLatestLines) {
  // Every case feeds 3 * kKept + 7 lines between the command line and the exit line, enough to
  // push out old lines several times over.
  constexpr int kKept = static_cast<int>(OutputTail::kKeptLines);
  struct Feed {
    const char* name;
    bool shown;
    int batch;             // lines per batch
    int batches_per_turn;  // batches before the event loop runs once
  };
  // The first case sends everything in one batch, the second lets the event loop run after every
  // batch, and the third keeps the window hidden and runs the loop only after the batches numbered
  // 0, 3, 6 and so on.
  for (const Feed feed :
       {Feed{"AllAtOnce", true, 3 * kKept + 7, 1}, Feed{"BatchesWithTurnsBetween", true, 700, 1},
        Feed{"HiddenWindow", false, 1300, 3}}) {
    SCOPED_TRACE(feed.name);
    TResultForm form;
    if (feed.shown) form.show();
    form.AddLine(QStringLiteral("commandline: \"/m/a.avi\""));
    const int total = 3 * kKept + 7;
    int largest_view = 0;
    for (int next = 0, batches = 0; next < total; ++batches) {
      std::vector<std::string> lines;
      for (; next < total && static_cast<int>(lines.size()) < feed.batch; ++next) {
        lines.push_back("line " + std::to_string(next));
      }
      form.AddLines(std::move(lines));
      if (batches % feed.batches_per_turn == 0) QApplication::processEvents();
      // One line is one text block. Measuring after each batch catches a view that grows too long
      // for a while and is trimmed later.
      largest_view = std::max(largest_view, form.Memo()->document()->blockCount());
    }
    form.AddLine(QStringLiteral("...exited, code: 0"));
    // The text is complete only when nothing is pending any more; the wait also keeps the event
    // loop running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.HasPendingLines(); }, 30000));
    EXPECT_LE(largest_view, kKept + 2);

    const QStringList shown = form.Memo()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), kKept + 2);
    EXPECT_EQ(shown[0], QStringLiteral("commandline: \"/m/a.avi\""));
    // The exit line takes one of the kept places, so kKept - 1 output lines remain. With total = 3
    // * kKept + 7 that leaves out 2 * kKept + 8, and the first line shown at index 2 is the one
    // with that number.
    const int left_out = total + 1 - kKept;
    EXPECT_EQ(shown[1], QStringLiteral("... %1 sor kimaradt ...").arg(left_out));
    // The last index here is kKept, which gives line total - 1, the final output line; the exit
    // line follows it.
    for (int i = 2; i < kKept + 1; ++i) {
      ASSERT_EQ(shown[i], QStringLiteral("line %1").arg(left_out + i - 2));
    }
    EXPECT_EQ(shown.back(), QStringLiteral("...exited, code: 0"));
    EXPECT_TRUE(form.Memo()->textCursor().atEnd());

    // The next run starts from nothing: a short one shows every line, with no count.
    form.ClearOutput();
    form.AddLine(QStringLiteral("commandline: \"/m/b.avi\""));
    form.AddLines({"MPlayer 1.5"});
    form.AddLine(QStringLiteral("...exited, code: 1"));
    EXPECT_EQ(form.Memo()->toPlainText(),
              QStringLiteral("commandline: \"/m/b.avi\"\nMPlayer 1.5\n...exited, code: 1"));
  }
}

// The caption is still the built-in one after the window is created and changes when the action
// shows it. The German file is empty, so the English text is used.
TEST_F(MainWindowTest, TheOutputCaptionComesFromTheLanguageWhenShown) {
  temp_.Write("program/lang/enu.lng", "[ResultWindow]\r\n100=MPlayer output\r\n");
  temp_.Write("program/lang/deu.lng", "");
  temp_.Write("program/orv.ini", "[Main]\r\nLanguage=deu\r\n");
  TORVMainForm& w = Create();
  EXPECT_EQ(w.ResultForm()->windowTitle(), QStringLiteral("MPlayer kimenet"));
  w.ActionShowResultWindow->trigger();
  EXPECT_TRUE(w.ResultForm()->isVisible());
  EXPECT_EQ(w.ResultForm()->windowTitle(), QStringLiteral("MPlayer output"));
}

// The caption of every language fits the window's width, and the output fills the window.
TEST_F(MainWindowTest, TheOutputWindowFitsItsCaptionInEveryLanguage) {
  // The list starts with "", which writes an empty Language entry and so covers the built-in
  // language too.
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=" + language);
    TORVMainForm& w = Create();
    w.ActionShowResultWindow->trigger();
    TResultForm& form = *w.ResultForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString caption = form.windowTitle();
    // The empty default shows whether the language has a caption at all; without one the built-in
    // caption is expected.
    const QString expected = FromBytes(Languages().LangText("ResultWindow", "100", ""));
    EXPECT_EQ(caption, expected.isEmpty() ? QStringLiteral("MPlayer kimenet") : expected);
    EXPECT_LT(form.fontMetrics().horizontalAdvance(caption), form.width() / 2) << language;
    const QRect memo = form.Memo()->geometry();
    EXPECT_TRUE(form.rect().contains(memo)) << language;
    // The 20 pixels are for the left and right margins together, and likewise for top and bottom
    // below.
    EXPECT_GE(memo.width(), form.width() - 20) << language;
    EXPECT_GE(memo.height(), form.height() - 20) << language;
    Destroy();
  }
}

}  // namespace
}  // namespace orv
