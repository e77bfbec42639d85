// Work handed from another thread to an object's own thread, through Qt's event queue. The
// queue puts the hand-over before the call, but it does so inside Qt, which the thread
// checker of a sanitizer build does not see into; there the hand-over says so itself, so
// that the checker reports the races that are there rather than those the queue rules out.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace orv {

namespace post_to_internal {

// Stands for the queues, as Qt guards each with one lock and counts the holders of a posted
// call atomically: whatever came before a hand-over comes before everything the work does on
// the receiver's thread, and the work has run before its last holder, on either thread,
// ends it. Qt moves the work into the event inside its own call, so each copy of the work
// marks the hand-over once it is made.
inline char queue_order;

inline void HandedOver() {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&queue_order);
#endif
}
inline void TakenOver() {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&queue_order);
#endif
}

template <typename Work>
class Posted {
 public:
  explicit Posted(Work work) : work_(std::move(work)) { HandedOver(); }
  Posted(const Posted& other) : work_(other.work_) { HandedOver(); }
  Posted(Posted&& other) : work_(std::move(other.work_)) { HandedOver(); }
  Posted& operator=(const Posted&) = delete;
  Posted& operator=(Posted&&) = delete;
  ~Posted() { TakenOver(); }
  void operator()() {
    TakenOver();
    work_();
    HandedOver();
  }

 private:
  Work work_;
};

}  // namespace post_to_internal

// Runs `work` on the thread of `receiver`, later, unless the receiver is gone by then.
template <typename Work>
void PostTo(QObject* receiver, Work work) {
  QMetaObject::invokeMethod(receiver, post_to_internal::Posted<Work>(std::move(work)),
                            Qt::QueuedConnection);
}

}  // namespace orv
