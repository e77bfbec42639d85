#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "Bytes.h"
#include "HistoryCombo.h"
#include "MainUnit.h"
#include "MainWindowFixture.h"
#include "ResultUnit.h"
#include "ShippedLanguages.h"

namespace orv {
namespace {

using testing::MainWindowTest;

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

  combo->setFocus();
  combo->setEditText(QStringLiteral("/m/c.avi"));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(combo->History().back(), "/m/c.avi");
  EXPECT_EQ(combo->currentText(), QStringLiteral("/m/c.avi"));
}

TEST(HistoryComboTest, TypingCompletesFromTheListIgnoringCase) {
  HistoryCombo combo(nullptr);
  combo.SetHistory({"/Movies/First.avi", "/music/x.mp3"});
  combo.show();
  combo.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&combo));
  combo.setFocus();
  combo.setEditText(QString());
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("/mo"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("/Movies/First.avi"));
}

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

TEST(ResultFormTest, EscPutsTheWindowAway) {
  TResultForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::setActiveWindow(&form);
  QTest::keyClick(form.Memo(), Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
}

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
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=" + language);
    TORVMainForm& w = Create();
    w.ActionShowResultWindow->trigger();
    TResultForm& form = *w.ResultForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString caption = form.windowTitle();
    const QString expected = FromBytes(Languages().LangText("ResultWindow", "100", ""));
    EXPECT_EQ(caption, expected.isEmpty() ? QStringLiteral("MPlayer kimenet") : expected);
    EXPECT_LT(form.fontMetrics().horizontalAdvance(caption), form.width() / 2) << language;
    const QRect memo = form.Memo()->geometry();
    EXPECT_TRUE(form.rect().contains(memo)) << language;
    EXPECT_GE(memo.width(), form.width() - 20) << language;
    EXPECT_GE(memo.height(), form.height() - 20) << language;
    Destroy();
  }
}

}  // namespace
}  // namespace orv
