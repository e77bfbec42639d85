// Work handed to the window's thread from another thread keeps its order, whichever way it
// went, and work that waits for the beat wakes nothing.
#include "util/ui/PacedPoster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orv {
namespace {

using std::chrono::milliseconds;

// Runs the window thread's events until `done` holds or a minute has passed.
template <typename Done>
bool ProcessUntil(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 60000) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

TEST(PacedPosterTest, WorkRunsInTheOrderItWasHandedOverEitherWay) {
  PacedPoster poster(milliseconds(20), nullptr);
  std::vector<std::string> ran;
  std::thread sender([&] {
    poster.PostAtBeat([&] { ran.push_back("beat 1"); });
    poster.PostAtBeat([&] { ran.push_back("beat 2"); });
    poster.Post([&] { ran.push_back("at once"); });
    poster.PostAtBeat([&] { ran.push_back("beat 3"); });
    poster.Post([&] { ran.push_back("last"); });
  });
  sender.join();
  ASSERT_TRUE(ProcessUntil([&] { return ran.size() == 5; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"beat 1", "beat 2", "at once", "beat 3", "last"}));
}

// A beat far away: what waits for it is not run by the events that come before it, and
// work posted at once takes it along.
TEST(PacedPosterTest, WorkAtTheBeatWaitsUnlessWorkAfterItWakesTheThread) {
  PacedPoster poster(std::chrono::hours(1), nullptr);
  std::vector<std::string> ran;
  poster.PostAtBeat([&] { ran.push_back("first"); });  // starts the beat, and runs at once
  ASSERT_TRUE(ProcessUntil([&] { return ran.size() == 1; }));
  std::thread([&] { poster.PostAtBeat([&] { ran.push_back("waits"); }); }).join();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  std::thread([&] { poster.Post([&] { ran.push_back("wakes"); }); }).join();
  ASSERT_TRUE(ProcessUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "waits", "wakes"}));
}

// The beat runs while work comes and stops when it has stopped, so that an idle window is
// not woken; new work starts it again.
TEST(PacedPosterTest, TheBeatStopsWhenTheWorkStopsAndStartsWithNewWork) {
  PacedPoster poster(milliseconds(10), nullptr);
  const auto* beat = poster.findChild<QTimer*>();
  ASSERT_NE(beat, nullptr);
  int ran = 0;
  for (int i = 0; i < 3; ++i) {
    std::thread([&] { poster.PostAtBeat([&] { ++ran; }); }).join();
    ASSERT_TRUE(ProcessUntil([&] { return ran == i + 1; }));
    EXPECT_TRUE(beat->isActive());
  }
  EXPECT_TRUE(ProcessUntil([&] { return !beat->isActive(); }));
  std::thread([&] { poster.PostAtBeat([&] { ++ran; }); }).join();
  ASSERT_TRUE(ProcessUntil([&] { return ran == 4; }));
  EXPECT_TRUE(beat->isActive());
}

}  // namespace
}  // namespace orv
