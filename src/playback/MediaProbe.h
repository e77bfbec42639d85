// Runs the player once in identify mode to learn a movie's picture size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"

namespace orv {

struct CaptureResult {
  bool started = false;
  int error = 0;  // errno value when not started
  std::string text;
};

// Runs `program` with the arguments of `arguments_text` (split by the player's rules) in
// `folder`, and returns everything it printed on standard output and standard error. Waits
// at most one second for the program to end once its output has ended; one that runs on is
// left alone (and reaped in the background).
CaptureResult RunAndCapture(const std::string& program, std::string_view arguments_text,
                            const std::string& folder);

// The lines that begin with "ID_", in order.
std::vector<std::string> ParseIdentify(std::string_view text);

inline constexpr std::string_view kProbeArguments = "-frames 0 -vo null -ao null -identify ";
// The identify run's argument text for `media`, which stays one argument.
std::string ProbeArguments(const std::string& media);

MediaProbeResult ProbeMedia(const std::string& player, const std::string& media,
                            const std::string& folder);

}  // namespace orv
