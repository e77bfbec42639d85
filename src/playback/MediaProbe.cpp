/*
 * Turns argument text into a captured run of the player within a question's limit, and ProbeMedia
 * narrows the captured text to its ID_ lines.
 */
#include "playback/MediaProbe.h"

#include <algorithm>

#include "platform/Subprocess.h"
#include "playback/ArgumentSplit.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {

CaptureResult RunAndCapture(const std::string& program, std::string_view arguments_text,
                            const std::string& folder, const QuestionLimit& limit) {
  return RunAndCapture({program, SplitArguments(arguments_text), folder}, limit);
}

std::vector<std::string> ParseIdentify(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  std::erase_if(lines, [](const std::string& line) { return !line.starts_with("ID_"); });
  return lines;
}

std::string ProbeArguments(const std::string& media) {
  // kProbeArguments ends in a space, which keeps the media argument apart from -identify when the
  // text is split.
  return std::string(kProbeArguments) + PlayerPathArgument(media);
}

MediaProbeResult ProbeMedia(const std::string& player, const std::string& media,
                            const std::string& folder, const QuestionLimit& limit) {
  const CaptureResult capture = RunAndCapture(player, ProbeArguments(media), folder, limit);
  if (!capture.started) return {};
  // A player that started gives true even when no ID_ line came, so an empty list alone is no
  // failed start.
  return {true, ParseIdentify(capture.text)};
}

}  // namespace orv
