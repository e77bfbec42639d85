// Runs the player once in identify mode to learn a movie's picture size.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RunAndCapture.h"
#include "platform/Subprocess.h"
#include "playback/CommandLine.h"

namespace orv {

// How long the player may take to answer a question outside playback (its version, its
// option list, a probe). It runs off the window's thread and a stop calls it off, so the
// limit only ends a player that hangs: it is as long as a start may take on a heavily loaded
// machine, where a question that takes 0.2 s on an idle one may take several seconds.
inline constexpr std::chrono::milliseconds kPlayerQuestionTime{30000};

// The time a question may take, and a way to call it off early from another thread.
struct QuestionLimit {
  std::chrono::milliseconds time = kPlayerQuestionTime;
  std::stop_token stop;
};

// RunAndCapture (RunAndCapture.h) within a question's limit.
inline CaptureResult RunAndCapture(const SubprocessSpec& command, const QuestionLimit& limit = {}) {
  return RunAndCapture(command, limit.time, limit.stop);
}
// The same for `program` with the arguments of `arguments_text` (split by the player's rules)
// in `folder`.
CaptureResult RunAndCapture(const std::string& program, std::string_view arguments_text,
                            const std::string& folder, const QuestionLimit& limit = {});

// The lines that begin with "ID_", in order.
std::vector<std::string> ParseIdentify(std::string_view text);

inline constexpr std::string_view kProbeArguments = "-frames 0 -vo null -ao null -identify ";
// The identify run's argument text for `media`, which stays one argument.
std::string ProbeArguments(const std::string& media);

// The identify run; the lines printed within the limit count.
MediaProbeResult ProbeMedia(const std::string& player, const std::string& media,
                            const std::string& folder, const QuestionLimit& limit = {});

}  // namespace orv
