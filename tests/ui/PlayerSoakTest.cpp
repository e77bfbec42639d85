// Many player runs started and stopped through the main window leave the process holding
// what it held after the first: the same descriptors, threads and children, and about the
// same memory.
//
// ORV_SOAK_CYCLES sets the number of runs (100 by default).
#include <QAction>
#include <QPlainTextEdit>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "RunningCopy.h"
#include "playback/ui/ResultUnit.h"

namespace orv {
namespace {

int Cycles() {
  const char* value = std::getenv("ORV_SOAK_CYCLES");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 100;
}

class PlayerSoakTest : public testing::MainWindowTest {
 protected:
  PlayerSoakTest() {
    player_ = FAKE_PLAYER;
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", "out:playing\\n\nsleep:20000\n").c_str(),
             1);
  }
  ~PlayerSoakTest() override { ::unsetenv("FAKE_PLAYER_SCRIPT"); }

  bool Shows(const QString& text) const {
    return window_->ResultForm()->Memo()->toPlainText().contains(text);
  }

  // Starts the player, waits for its first line, stops it and waits until the window has
  // shown its end.
  bool Cycle(TORVMainForm& w) {
    w.ActionStart->trigger();
    if (!QTest::qWaitFor([&] { return Shows(QStringLiteral("playing")); }, 10000)) return false;
    w.ActionStop->trigger();
    return QTest::qWaitFor(
        [&] {
          return !w.Playing() && !w.ResultForm()->HasPendingLines() &&
                 Shows(QStringLiteral("...exited, code: 255"));
        },
        10000);
  }
};

TEST_F(PlayerSoakTest, StartsAndStopsLeakNothing) {
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(temp_.Write("a.avi", "not really a film")));
  // The caption's version question runs once, early; it is over before the first look.
  QTest::qWait(1000);
  const int cycles = Cycles();
  ASSERT_TRUE(Cycle(w));
  QTest::qWait(200);
  const testing::ProcessHoldings first = testing::HoldingsOf(::getpid());
  for (int cycle = 1; cycle < cycles; ++cycle) ASSERT_TRUE(Cycle(w)) << "cycle " << cycle + 1;
  QTest::qWait(200);
  const testing::ProcessHoldings last = testing::HoldingsOf(::getpid());

  testing::ExpectNoGrowth("player runs: " + std::to_string(cycles) + " cycles", first, last);
  Destroy();
}

}  // namespace
}  // namespace orv
