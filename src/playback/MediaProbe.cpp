#include "MediaProbe.h"

#include "ArgumentSplit.h"
#include "Subprocess.h"
#include "Text.h"
#include "Utils.h"

namespace orv {

CaptureResult RunAndCapture(const std::string& program, std::string_view arguments_text,
                            const std::string& folder) {
  CaptureResult result;
  const std::unique_ptr<Subprocess> child =
      Subprocess::Start({program, SplitArguments(arguments_text), folder, 0}, &result.error);
  if (!child) return result;
  result.started = true;
  child->ReadAll(result.text);  // a read error ends the reading; what came so far counts
  if (!child->Wait(1000)) child->Abandon();
  return result;
}

std::vector<std::string> ParseIdentify(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  std::erase_if(lines, [](const std::string& line) { return !line.starts_with("ID_"); });
  return lines;
}

std::string ProbeArguments(const std::string& media) {
  return std::string(kProbeArguments) + PlayerPathArgument(media);
}

MediaProbeResult ProbeMedia(const std::string& player, const std::string& media,
                            const std::string& folder) {
  const CaptureResult capture = RunAndCapture(player, ProbeArguments(media), folder);
  if (!capture.started) return {};
  return {true, ParseIdentify(capture.text)};
}

}  // namespace orv
