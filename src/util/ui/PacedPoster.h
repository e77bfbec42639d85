// Work handed from other threads to one object's thread, run there in the order it was
// handed over. Work that may wait for the thread's next beat does not wake the thread: a
// thread that a report from another thread wakes five times a second costs the system a
// wake-up across processors each time, which over a quiet playback is a good part of all the
// program does; the beat is a timer of the thread's own. The beat runs only while such work
// comes, half a beat out of step with the work's own rhythm when that is the same, so that
// each beat finds one piece rather than none or two.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

class QTimer;

namespace orv {

class PacedPoster : public QObject {
 public:
  PacedPoster(std::chrono::milliseconds beat, QObject* parent);

  // Runs `work` on the poster's thread soon, after all work handed over before it. From any
  // thread.
  void Post(std::function<void()> work);
  // Runs `work` at the poster's next beat, or sooner when work handed over later by Post
  // runs. From any thread.
  void PostAtBeat(std::function<void()> work);

 private:
  // Runs everything handed over so far; whether there was anything.
  bool RunWaiting();
  void Beat();

  const std::chrono::milliseconds beat_;
  QTimer* timer_;
  int idle_beats_ = 0;
  std::mutex mutex_;
  std::vector<std::function<void()>> waiting_;  // under mutex_
  bool beating_ = false;  // under mutex_: the timer runs, or has been asked to start
};

}  // namespace orv
