#include "platform/RunAndCapture.h"

#include <algorithm>
#include <memory>

namespace orv {

CaptureResult RunAndCapture(const SubprocessSpec& command, std::chrono::milliseconds limit,
                            std::stop_token stop) {
  using Clock = std::chrono::steady_clock;
  CaptureResult result;
  const std::unique_ptr<Subprocess> child = Subprocess::Start(command, &result.error);
  if (!child) return result;
  result.started = true;
  auto deadline = Clock::now() + limit;
  // Waits come in short slices, so that a caller who calls the question off is heard soon.
  constexpr auto kSlice = std::chrono::milliseconds(50);
  // Once its output has closed the program has said all it will; it then has this long to end.
  constexpr auto kEndAfterOutput = std::chrono::milliseconds(1000);
  bool output_open = true;
  bool ended = false;
  while (!stop.stop_requested()) {
    ended = ended || child->Ended().has_value();
    if (ended && !output_open) break;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) break;
    const auto slice =
        std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(left, kSlice));
    const bool was_open = output_open;
    output_open = child->Await(static_cast<int>(slice.count()), !ended, result.text);
    if (was_open && !output_open) deadline = std::min(deadline, Clock::now() + kEndAfterOutput);
  }
  result.answered = !output_open;
  return result;  // whatever is left of the child goes with it
}

}  // namespace orv
