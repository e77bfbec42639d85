// The settings panel beside the main window on a real X server with a real window manager,
// which decides where frames go and reports the moves a user makes.
#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "settings/ui/SettingsUnit.h"

namespace orv {
namespace {

using testing::MainWindowTest;

class PanelPlacementTest : public MainWindowTest {
 protected:
  // Moves a window's frame the way a user's drag does: through the window manager.
  static void MoveByWindowManager(QWidget& window, QPoint to) {
    const int rc = QProcess::execute(QStringLiteral("xdotool"),
                                     {QStringLiteral("windowmove"), QString::number(window.winId()),
                                      QString::number(to.x()), QString::number(to.y())});
    ASSERT_EQ(rc, 0) << "xdotool could not move the window";
  }
  // Where the X server has a frameless window. Qt's own idea of such a window's place can lag
  // behind once the window manager has put it into a frame of its own, so the server is asked.
  static QPoint OnScreen(const QWidget& window) {
    QProcess query;
    query.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                 QString::number(window.winId())});
    query.waitForFinished();
    QPoint at(-1, -1);
    for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
      if (line.startsWith("X=")) at.setX(line.mid(2).toInt());
      if (line.startsWith("Y=")) at.setY(line.mid(2).toInt());
    }
    return at;
  }
  // The main window's frame; Qt follows the decorated window's frame as it moves.
  QRect MainFrame() const { return window_->frameGeometry(); }
  // The panel's left edge at the main window frame's right edge, tops level.
  bool PanelAgainstMainWindow() const {
    const QRect main = MainFrame();
    return OnScreen(*window_->SettingsForm()) == QPoint(main.right() + 1, main.top());
  }
  std::string Where() const {
    const QRect main = MainFrame();
    const QPoint panel = OnScreen(*window_->SettingsForm());
    return "main frame " + std::to_string(main.x()) + "," + std::to_string(main.y()) + " " +
           std::to_string(main.width()) + "x" + std::to_string(main.height()) + ", panel " +
           std::to_string(panel.x()) + "," + std::to_string(panel.y());
  }
};

TEST_F(PanelPlacementTest, ThePanelSitsAgainstTheMainWindowAndFollowsItOnlyWhileShown) {
  TORVMainForm& w = Create();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The window manager has framed the window once its frame is larger than the window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, 5000));

  w.ActionSettings->trigger();
  TSettingsForm* panel = w.SettingsForm();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  EXPECT_TRUE(QTest::qWaitFor([&] { return PanelAgainstMainWindow(); }, 3000)) << Where();
  EXPECT_EQ(panel->geometry().size(),
            QSize(TSettingsForm::kClientWidth, TSettingsForm::kClientHeight));
  EXPECT_EQ(panel->frameGeometry().size(), panel->geometry().size()) << "the panel has a frame";

  // A move of the shown main window takes the panel along.
  MoveByWindowManager(w, MainFrame().topLeft() + QPoint(60, 40));

  EXPECT_TRUE(QTest::qWaitFor([&] { return PanelAgainstMainWindow(); }, 3000)) << Where();

  // Hidden, the panel stays where it was while the main window moves...
  w.ActionSettings->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 3000));
  const QPoint left_at = OnScreen(*panel);
  const QPoint main_before = MainFrame().topLeft();
  MoveByWindowManager(w, main_before + QPoint(-50, 70));
  ASSERT_TRUE(QTest::qWaitFor([&] { return MainFrame().topLeft() != main_before; }, 3000));
  QTest::qWait(200);
  EXPECT_EQ(OnScreen(*panel), left_at);

  // ...and showing it again puts it against the main window where that is now.
  w.ActionSettings->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  EXPECT_TRUE(QTest::qWaitFor([&] { return PanelAgainstMainWindow(); }, 3000)) << Where();
}

}  // namespace
}  // namespace orv

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
