// The identify run's output: any text the player prints gives its "ID_" lines, and the
// picture size read from them gives a command line with sound geometry, or none.
#include <charconv>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "playback/CommandLine.h"
#include "playback/MediaProbe.h"
#include "util/Text.h"

namespace {

// The whole number after `name` in `text`, which must stand there.
int NumberAfter(std::string_view text, std::string_view name) {
  const size_t at = text.find(name);
  ORV_FUZZ_CHECK(at != std::string_view::npos);
  int value = 0;
  const char* begin = text.data() + at + name.size();
  const auto result = std::from_chars(begin, text.data() + text.size(), value);
  ORV_FUZZ_CHECK(result.ec == std::errc() && result.ptr != begin);
  return value;
}

// The first value of an ID_ name, as the command line reads it.
std::optional<int> Identified(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && orv::EqualsIgnoringCase(line.substr(0, equals), name)) {
      return orv::ParseInteger(line.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = orv::fuzz::AsText(data, size);
  const std::vector<std::string> lines = orv::ParseIdentify(text);
  size_t expected = 0;
  for (const std::string& line : orv::SplitLines(text)) expected += line.starts_with("ID_");
  ORV_FUZZ_CHECK(lines.size() == expected);
  for (const std::string& line : lines) {
    ORV_FUZZ_CHECK(line.starts_with("ID_") && line.find_first_of("\r\n") == std::string::npos);
  }

  const orv::CommandLineServices services{
      [](const std::string&) { return true; },
      [&lines](const std::string&) {
        return orv::MediaProbeResult{true, lines};
      },
      [](const std::string&) { return orv::ZipSubtitleResult{}; }};
  const struct {
    int width, height, strength;
  } screens[] = {{1024, 768, 50}, {1920, 1080, 100}, {1, INT_MAX, 100},
                 {INT_MAX, 1, 7}, {3, 2, -20},       {640, 480, 1000}};
  for (const auto& screen : screens) {
    orv::Options options;
    options.expand = options.pan_scan = true;
    options.pan_scan_value = screen.strength;
    const orv::CommandLineContext context{false, 0, screen.width, screen.height,
                                          orv::PathStyle::kPosix};
    const orv::CommandLineResult result =
        orv::BuildCommandLine("/movie.avi", "", options, context, services);
    ORV_FUZZ_CHECK(result.error.empty());
    // Cropping only narrows and expanding only adds bands, to a picture of the probed size.
    const std::string& command = result.text;
    const bool cropped = command.find("crop=") != std::string::npos;
    const bool expanded = command.find("expand=") != std::string::npos;
    if (!cropped && !expanded) continue;
    const int width = *Identified(lines, "ID_VIDEO_WIDTH");
    const int height = *Identified(lines, "ID_VIDEO_HEIGHT");
    ORV_FUZZ_CHECK(height > 0 && width >= 0);
    const int cropped_width = cropped ? NumberAfter(command, "crop=") : width;
    ORV_FUZZ_CHECK(cropped_width >= 0 && cropped_width <= width);
    if (expanded) {
      const std::string_view chain = std::string_view(command).substr(command.find("expand="));
      ORV_FUZZ_CHECK(NumberAfter(chain, "expand=") >= cropped_width);
      ORV_FUZZ_CHECK(NumberAfter(chain, ":") >= height);
    }
  }
  return 0;
}
