#include "util/ui/PacedPoster.h"

#include <QTimer>

#include <utility>

#include "util/ui/PostTo.h"

namespace orv {
namespace {

// Beats that find nothing before the timer stops: a pause in the work, or the reports that go
// at once after a command, are not its end.
constexpr int kIdleBeatsBeforeStop = 10;

}  // namespace

PacedPoster::PacedPoster(std::chrono::milliseconds beat, QObject* parent)
    : QObject(parent), beat_(beat), timer_(new QTimer(this)) {
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, [this] { Beat(); });
}

void PacedPoster::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(work));
  }
  PostTo(this, [this] { RunWaiting(); });
}

void PacedPoster::PostAtBeat(std::function<void()> work) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(work));
    start = !beating_;
    beating_ = true;
  }
  if (!start) return;
  // The first piece runs at once; the beats then come between the pieces that follow.
  PostTo(this, [this] {
    RunWaiting();
    idle_beats_ = 0;
    timer_->start(beat_ / 2);
  });
}

bool PacedPoster::RunWaiting() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(waiting_);
  }
  for (std::function<void()>& work : due) work();
  return !due.empty();
}

void PacedPoster::Beat() {
  if (timer_->interval() != beat_.count()) timer_->setInterval(beat_);
  if (RunWaiting()) {
    idle_beats_ = 0;
    return;
  }
  if (++idle_beats_ < kIdleBeatsBeforeStop) return;
  std::lock_guard lock(mutex_);
  if (!waiting_.empty()) return;
  beating_ = false;
  timer_->stop();
}

}  // namespace orv
