// The main window's control strip: when it shows, what its buttons, keys and sliders ask of a
// stand-in for the player's commands, which keys a focused control keeps, and the playlist
// steps of a run with the scripted stand-in player.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "app/HistoryCombo.h"
#include "playback/ui/ControlStrip.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MainWindowTest;

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

class RecordingCommands : public PlayerCommands {
 public:
  void SetPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
  void TogglePause() override { calls.push_back("toggle"); }
  void SeekBy(double seconds) override { calls.push_back("by " + Number(seconds)); }
  void SeekTo(double seconds) override { calls.push_back("to " + Number(seconds)); }
  void SetVolume(int percent) override { calls.push_back("volume " + std::to_string(percent)); }
  void SetMuted(bool muted) override { calls.push_back(muted ? "mute" : "unmute"); }
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

PlaybackState Reported(PlaybackStatus status, std::optional<double> position,
                       std::optional<double> length) {
  PlaybackState state;
  state.status = status;
  state.position = position;
  state.length = length;
  state.volume = 50;
  return state;
}

PlaybackState Playing(std::optional<double> position = 100.0,
                      std::optional<double> length = 600.0) {
  return Reported(PlaybackStatus::kPlaying, position, length);
}

class ControlStripTest : public MainWindowTest {
 protected:
  TORVMainForm& CreateWithStrip(const std::string& ini = "[Main]\r\nPlaylist=1\r\n") {
    temp_.Write("program/orv.ini", ini);
    TORVMainForm& w = Create();
    w.SetPlayerCommands(&commands_);
    return w;
  }
  // Shown and active, so that keys reach the window's shortcuts as a user's keys do.
  void ShowActive(TORVMainForm& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  static void Press(int key) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
  }
  TControlStrip& Strip() { return *window_->controlStrip; }

  RecordingCommands commands_;
};

TEST_F(ControlStripTest, ShowsBelowTheDesignedWindowWhilePlayingOrPaused) {
  TORVMainForm& w = CreateWithStrip();
  EXPECT_FALSE(Strip().isVisibleTo(&w));
  EXPECT_EQ(w.size(), QSize(473, 458));

  w.OnPlaybackState(Playing());
  EXPECT_TRUE(Strip().isVisibleTo(&w));
  EXPECT_EQ(Strip().geometry(), QRect(0, 458, 473, TControlStrip::kHeight));
  EXPECT_EQ(w.size(), QSize(473, 458 + TControlStrip::kHeight));
  w.OnPlaybackState(Reported(PlaybackStatus::kPaused, 100.0, 600.0));
  EXPECT_TRUE(Strip().isVisibleTo(&w));
  w.OnPlaybackState({});
  EXPECT_FALSE(Strip().isVisibleTo(&w));
  EXPECT_EQ(w.size(), QSize(473, 458));

  // With the playlist collapsed it goes right under the buttons.
  w.ActionPlToggle->trigger();
  w.OnPlaybackState(Playing());
  EXPECT_EQ(Strip().geometry(), QRect(0, 288, 473, TControlStrip::kHeight));
  EXPECT_EQ(w.height(), 288 + TControlStrip::kHeight);
  w.OnPlaybackState({});
  EXPECT_EQ(w.height(), 288);

  // While the window plays, the strip stays from the start being made to the end of the run,
  // also between the rows of a playlist, when the player reports that it stopped.
  w.SetPlaying(true);
  EXPECT_TRUE(Strip().isVisibleTo(&w));
  EXPECT_EQ(Strip().lElapsed->text(), QStringLiteral("--:--"));
  w.OnPlaybackState(Playing(30.0, 600.0));
  w.OnPlaybackState({});
  EXPECT_TRUE(Strip().isVisibleTo(&w));
  w.OnPlaybackState(Playing(30.0, 600.0));
  w.SetPlaying(false);
  EXPECT_FALSE(Strip().isVisibleTo(&w));
  EXPECT_EQ(w.height(), 288);
  EXPECT_EQ(Strip().State(), PlaybackState());  // nothing of the run is kept
}

// The play and mute buttons show what a press does, drawn for the size asked for and greyed
// when the button cannot be pressed.
TEST_F(ControlStripTest, ThePlayAndMuteButtonsShowWhatAPressDoes) {
  TORVMainForm& w = CreateWithStrip();
  const auto drawn = [](const QPushButton* button, QIcon::Mode mode = QIcon::Normal) {
    return button->icon().pixmap(QSize(16, 16), 2.0, mode).toImage();
  };
  w.OnPlaybackState(Playing());
  const QImage pause = drawn(Strip().btnPlayPause);
  const QImage sound = drawn(Strip().btnMute);
  PlaybackState paused_muted = Reported(PlaybackStatus::kPaused, 100.0, 600.0);
  paused_muted.muted = true;
  w.OnPlaybackState(paused_muted);
  const QImage play = drawn(Strip().btnPlayPause);
  const QImage muted = drawn(Strip().btnMute);
  for (const QImage* image : {&pause, &sound, &play, &muted}) {
    EXPECT_EQ(image->size(), QSize(32, 32));
    bool inked = false;
    for (int y = 0; y < image->height() && !inked; ++y) {
      for (int x = 0; x < image->width() && !inked; ++x) inked = qAlpha(image->pixel(x, y)) > 0;
    }
    EXPECT_TRUE(inked);
  }
  EXPECT_NE(pause, play);
  EXPECT_NE(sound, muted);
  EXPECT_NE(drawn(Strip().btnNext), drawn(Strip().btnNext, QIcon::Disabled));
}

TEST_F(ControlStripTest, EachButtonAsksForItsCommand) {
  TORVMainForm& w = CreateWithStrip();
  w.OnPlaybackState(Playing(100.0, 600.0));
  const struct {
    QPushButton* button;
    std::vector<std::string> calls;
  } cases[] = {
      {Strip().btnPlayPause, {"toggle"}},
      {Strip().btnBack10, {"by -10"}},
      {Strip().btnForward10, {"by 10"}},
      {Strip().btnBack60, {"by -60"}},
      {Strip().btnForward60, {"by 60"}},
      {Strip().btnMute, {"mute"}},
      // Outside a playlist run there is no row to step to.
      {Strip().btnPrevious, {}},
      {Strip().btnNext, {}},
  };
  for (const auto& c : cases) {
    c.button->click();
    EXPECT_EQ(commands_.TakeCalls(), c.calls) << c.button->objectName().toStdString();
  }
  EXPECT_FALSE(Strip().btnNext->isEnabled());

  // Steps end at the start and at the length.
  w.OnPlaybackState(Playing(5.0, 600.0));
  Strip().btnBack10->click();
  w.OnPlaybackState(Playing(580.0, 600.0));
  Strip().btnForward60->click();
  Strip().btnBack60->click();
  w.OnPlaybackState(Playing(0.0, 600.0));
  Strip().btnBack10->click();  // nothing before the start
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("by -5", "by 20", "by -60"));

  PlaybackState muted = Playing();
  muted.muted = true;
  w.OnPlaybackState(muted);
  Strip().btnMute->click();
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("unmute"));

  // The volume slider follows the reports and asks only for the user's changes.
  muted.volume = 30;
  w.OnPlaybackState(muted);
  EXPECT_EQ(Strip().tbStripVolume->value(), 30);
  EXPECT_THAT(commands_.calls, IsEmpty());
  Strip().tbStripVolume->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("volume 40"));

  // Play goes on playing when something plays.
  w.SetPlaying(true);
  w.Play();
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("resume"));
  w.SetPlaying(false);

  // Without the player's commands the buttons ask nothing.
  w.SetPlayerCommands(nullptr);
  Strip().btnPlayPause->click();
  Strip().btnForward10->click();
  EXPECT_THAT(commands_.calls, IsEmpty());
}

TEST_F(ControlStripTest, ShowsTheElapsedTimeAndTheLength) {
  TORVMainForm& w = CreateWithStrip();
  w.OnPlaybackState(Playing(245.0, 3723.0));
  EXPECT_EQ(Strip().lElapsed->text(), QStringLiteral("4:05"));
  EXPECT_EQ(Strip().lLength->text(), QStringLiteral("1:02:03"));
  EXPECT_TRUE(Strip().tbPosition->isEnabled());
  EXPECT_EQ(Strip().tbPosition->value(), PositionSlider::kSteps * 245 / 3723);
  // A stream has no length, and its slider cannot be used.
  w.OnPlaybackState(Playing(61.0, std::nullopt));
  EXPECT_EQ(Strip().lElapsed->text(), QStringLiteral("1:01"));
  EXPECT_EQ(Strip().lLength->text(), QStringLiteral("--:--"));
  EXPECT_FALSE(Strip().tbPosition->isEnabled());
  QTest::mouseClick(Strip().tbPosition, Qt::LeftButton);
  EXPECT_THAT(commands_.calls, IsEmpty());
  // The steps still go, the player seeks where it can.
  Strip().btnForward60->click();
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("by 60"));
}

// Counts the paints of a widget.
// Counts the paints of a widget and the lay-outs of its children, and keeps the places the
// paints covered.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  int layouts = 0;
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      painted += static_cast<QPaintEvent*>(event)->region();
    }
    if (event->type() == QEvent::LayoutRequest) ++layouts;
    return false;
  }
};

// Over a film's length the reports change the slider's value at each, while its handle
// moves by a pixel only now and then: only such a move repaints it, and then only the
// stretch the handle moved over. Its value is always the one reported. A report that leaves
// the play button's icon as it is does not repaint it, and a new time text repaints its label
// without laying out the strip again.
TEST_F(ControlStripTest, AReportRepaintsOnlyWhatItChanges) {
  TORVMainForm& w = CreateWithStrip();
  ShowActive(w);
  w.OnPlaybackState(Playing(3600.0, 7200.0));
  QSlider* slider = Strip().tbPosition;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  PaintCounter counter(slider);
  PaintCounter play_button(Strip().btnPlayPause);
  PaintCounter strip(&Strip());
  QCoreApplication::processEvents();
  counter.paints = 0;
  play_button.paints = 0;
  for (const double second : {3600.2, 3600.4, 3600.6, 3600.8, 3601.0}) {
    w.OnPlaybackState(Playing(second, 7200.0));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(play_button.paints, 0);  // its icon stays the one it has
  EXPECT_EQ(strip.layouts, 0);       // "1:00:01" took the place of "1:00:00"
  EXPECT_EQ(Strip().lElapsed->text(), QStringLiteral("1:00:01"));
  EXPECT_EQ(slider->value(), PositionSlider::kSteps / 2 + 1);
  // A few pixels on: the stretch between the two places of the handle, not the whole slider.
  counter.painted = QRegion();
  w.OnPlaybackState(Playing(3700.0, 7200.0));
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  const QRect painted = counter.painted.boundingRect();
  EXPECT_LT(painted.width(), slider->width() / 4) << painted.width() << " of " << slider->width();
  EXPECT_TRUE(painted.contains(slider->width() / 2, slider->height() / 2));
  // A jump repaints both places and all between them.
  counter.painted = QRegion();
  w.OnPlaybackState(Playing(7000.0, 7200.0));
  QCoreApplication::processEvents();
  EXPECT_TRUE(counter.painted.boundingRect().contains(
      QRect(slider->width() * 6 / 10, slider->height() / 2, slider->width() * 3 / 10, 1)));
  EXPECT_EQ(slider->value(), std::lround(PositionSlider::kSteps * 7000 / 7200.0));
}

class PositionSliderWindowTest : public ControlStripTest {
 protected:
  // The slider's pixel for a position of a 1000-second medium.
  QPoint At(double seconds) const {
    QSlider* slider = window_->controlStrip->tbPosition;
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider);
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    const int span = groove.width() - handle.width();
    return {groove.x() + handle.width() / 2 + static_cast<int>(span * seconds / 1000),
            slider->height() / 2};
  }
  // The one seek the calls hold, in seconds.
  double OnlySeek() {
    const std::vector<std::string> calls = commands_.TakeCalls();
    if (calls.size() != 1 || !calls[0].starts_with("to ")) {
      ADD_FAILURE() << ::testing::PrintToString(calls);
      return -1;
    }
    return std::atof(calls[0].c_str() + 3);
  }
};

TEST_F(PositionSliderWindowTest, AClickSeeksOnceToWhereItWas) {
  TORVMainForm& w = CreateWithStrip();
  ShowActive(w);
  w.OnPlaybackState(Playing(100.0, 1000.0));
  QTest::mouseClick(Strip().tbPosition, Qt::LeftButton, {}, At(750));
  EXPECT_NEAR(OnlySeek(), 750, 15);
  // The click took no focus from where it was.
  EXPECT_EQ(QApplication::focusWidget(), Strip().btnPlayPause);

  // The wheel would move the handle without a seek: it does nothing here.
  const int before = Strip().tbPosition->value();
  QWheelEvent wheel(At(100), Strip().tbPosition->mapToGlobal(At(100)), {}, {0, 120}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Strip().tbPosition, &wheel);
  EXPECT_EQ(Strip().tbPosition->value(), before);
  EXPECT_THAT(commands_.calls, IsEmpty());
}

TEST_F(PositionSliderWindowTest, ADraggedHandleIsNotYankedBackAndSeeksOnceWhenLetGo) {
  TORVMainForm& w = CreateWithStrip();
  ShowActive(w);
  w.OnPlaybackState(Playing(100.0, 1000.0));
  QSlider* slider = Strip().tbPosition;
  QTest::mousePress(slider, Qt::LeftButton, {}, At(100));
  QTest::mouseMove(slider, At(300));
  QTest::mouseMove(slider, At(400));
  ASSERT_TRUE(slider->isSliderDown());
  const int held = slider->value();
  EXPECT_NEAR(held, PositionSlider::kSteps * 4 / 10, PositionSlider::kSteps / 50);
  const QString held_time = Strip().lElapsed->text();
  EXPECT_NE(held_time, QStringLiteral("1:40"));
  // The player plays on meanwhile.
  for (double position : {100.25, 100.5, 100.75}) w.OnPlaybackState(Playing(position, 1000.0));
  EXPECT_EQ(slider->value(), held);
  EXPECT_EQ(Strip().lElapsed->text(), held_time);
  EXPECT_THAT(commands_.calls, IsEmpty());

  QTest::mouseRelease(slider, Qt::LeftButton, {}, At(400));
  const double sought = OnlySeek();
  EXPECT_NEAR(sought, 400, 15);
  // A report sent before the player had the seek leaves the handle where it was let go.
  w.OnPlaybackState(Playing(101.0, 1000.0));
  EXPECT_EQ(slider->value(), held);
  // The seek has arrived: the handle follows the reports again.
  w.OnPlaybackState(Playing(sought + 0.25, 1000.0));
  w.OnPlaybackState(Playing(sought + 5, 1000.0));
  EXPECT_EQ(slider->value(), std::lround((sought + 5) / 1000 * PositionSlider::kSteps));
  EXPECT_THAT(commands_.calls, IsEmpty());
}

TEST_F(ControlStripTest, KeysActUnlessTheFocusedControlUsesThem) {
  TORVMainForm& w = CreateWithStrip("[Main]\r\nPlaylist=1\r\n[Audio]\r\nCustomVolume=1\r\n");
  for (const char* name : {"a", "b", "m"}) w.playlist().AddPlaylistItem(temp_.File(name), "");
  ShowActive(w);
  w.comboFile->setFocus();
  w.OnPlaybackState(Playing(100.0, 600.0));
  // The keys act from the start: the strip took the focus from the field.
  EXPECT_EQ(QApplication::focusWidget(), Strip().btnPlayPause);
  for (int key : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_M,
                  Qt::Key_PageUp, Qt::Key_PageDown}) {
    Press(key);
  }
  EXPECT_THAT(commands_.TakeCalls(),
              ElementsAre("toggle", "by -10", "by 10", "by 60", "by -60", "mute"));
  // With a modifier the keys are not the strip's.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_THAT(commands_.calls, IsEmpty());

  // A check box keeps Space and gives up the rest.
  w.cbLoop->setFocus();
  const bool loop = w.cbLoop->isChecked();
  for (int key : {Qt::Key_Space, Qt::Key_Right, Qt::Key_M}) Press(key);
  EXPECT_NE(w.cbLoop->isChecked(), loop);
  EXPECT_EQ(QApplication::focusWidget(), w.cbLoop);
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("by 10", "mute"));

  // A text field keeps every one of them: the history moves, the text takes the letters.
  w.comboFile->SetHistory({"/m/one.avi", "/m/two.avi"});
  w.comboFile->setEditText(QString());
  w.comboFile->setFocus();
  for (int key : {Qt::Key_Space, Qt::Key_M, Qt::Key_Left, Qt::Key_Right}) Press(key);
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral(" m"));
  Press(Qt::Key_Down);
  EXPECT_TRUE(w.comboFile->currentText().startsWith(QStringLiteral("/m/")));
  for (int key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown}) Press(key);
  EXPECT_EQ(QApplication::focusWidget(), w.comboFile);
  EXPECT_THAT(commands_.calls, IsEmpty());

  // The list keeps its own moves and finds rows by their first letter.
  QItemSelectionModel* rows = w.lbPlaylist->selectionModel();
  w.lbPlaylist->setFocus();
  rows->setCurrentIndex(w.lbPlaylist->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  Press(Qt::Key_Down);
  EXPECT_EQ(rows->currentIndex().row(), 1);
  Press(Qt::Key_M);
  EXPECT_EQ(rows->currentIndex().row(), 2);
  for (int key : {Qt::Key_PageUp, Qt::Key_Up, Qt::Key_Space, Qt::Key_Right}) Press(key);
  EXPECT_EQ(QApplication::focusWidget(), w.lbPlaylist);
  EXPECT_THAT(commands_.calls, IsEmpty());

  // A slider keeps its arrows and pages, not Space or M.
  w.tbVolume->setFocus();
  const int volume = w.tbVolume->value();
  Press(Qt::Key_Right);
  Press(Qt::Key_PageDown);
  EXPECT_NE(w.tbVolume->value(), volume);
  Press(Qt::Key_Space);
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("toggle"));

  // The media tabs keep Left and Right.
  w.tcMedia->setFocus();
  Press(Qt::Key_Up);
  EXPECT_THAT(commands_.TakeCalls(), ElementsAre("by 60"));
  Press(Qt::Key_Right);
  EXPECT_EQ(w.tcMedia->currentIndex(), 1);
  EXPECT_THAT(commands_.calls, IsEmpty());

  // Once nothing plays the keys are the controls' again, and the focus goes back to where
  // the strip took it from.
  w.tcMedia->setCurrentIndex(0);
  Strip().btnPlayPause->setFocus();
  w.OnPlaybackState({});
  EXPECT_EQ(QApplication::focusWidget(), w.comboFile);
  w.cbLoop->setFocus();
  Press(Qt::Key_Right);
  Press(Qt::Key_M);
  EXPECT_THAT(commands_.calls, IsEmpty());
}

// A playlist run with the stand-in player, which plays until it is stopped.
class ControlStripRunTest : public ControlStripTest {
 protected:
  ControlStripRunTest() {
    player_ = FAKE_PLAYER;
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", "out:playing\\n\nsleep:20000\n").c_str(),
             1);
  }
  ~ControlStripRunTest() override { ::unsetenv("FAKE_PLAYER_SCRIPT"); }
  bool WaitForRow(int row) {
    return QTest::qWaitFor(
        [&] {
          return window_->Playing() && window_->Control().CurrentIndex() == row &&
                 window_->ActionStop->isVisible();
        },
        10000);
  }
};

TEST_F(ControlStripRunTest, PreviousAndNextStepThroughTheRunAndStopAtItsEnds) {
  TORVMainForm& w = CreateWithStrip();
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    w.playlist().AddPlaylistItem(temp_.Write(name, "not really a film"), "");
  }
  ShowActive(w);
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitForRow(0));
  EXPECT_TRUE(Strip().isVisibleTo(&w));
  EXPECT_FALSE(Strip().btnPrevious->isEnabled());
  EXPECT_TRUE(Strip().btnNext->isEnabled());
  Press(Qt::Key_PageUp);  // nothing before the first row
  Press(Qt::Key_PageDown);
  ASSERT_TRUE(WaitForRow(1));
  EXPECT_TRUE(Strip().btnPrevious->isEnabled());
  Strip().btnNext->click();
  ASSERT_TRUE(WaitForRow(2));
  EXPECT_FALSE(Strip().btnNext->isEnabled());
  Press(Qt::Key_PageDown);  // nothing after the last row: the row plays on
  QTest::qWait(300);
  EXPECT_TRUE(w.Playing());
  EXPECT_EQ(w.Control().CurrentIndex(), 2);
  Press(Qt::Key_PageUp);
  ASSERT_TRUE(WaitForRow(1));
  EXPECT_EQ(w.lbPlaylist->selectionModel()->currentIndex().row(), 1);

  w.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Playing(); }, 10000));
  EXPECT_FALSE(Strip().isVisibleTo(&w));
  // Play starts the run again when nothing plays.
  w.Play();
  EXPECT_TRUE(w.Playing());
  ASSERT_TRUE(WaitForRow(1));
  Destroy();
}

}  // namespace
}  // namespace orv
