// The subtitle font chosen by name reaches Debian's real mplayer as a file it loads.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CommandLine.h"
#include "Fontsel.h"
#include "MediaFiles.h"
#include "PlayerArguments.h"
#include "PrivateHome.h"
#include "Subprocess.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"

namespace orv {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;

class FontEndToEndTest : public ::testing::Test {
 protected:
  testing::PrivateHome home_;
  TempFolder temp_;
};

TEST_F(FontEndToEndTest, ThePlayerLoadsTheFontFileOfTheChosenName) {
  const std::string player = FindPlayer("").value_or("");
  ASSERT_FALSE(player.empty()) << "mplayer is not installed";
  const std::string clip = temp_.File("clip.y4m");
  testing::WriteY4m(clip, 64, 48, 25);
  const std::string subtitle =
      temp_.Write("clip.srt", "1\r\n00:00:00,000 --> 00:00:00,900\r\nHello\r\n\r\n");

  Options options;
  options.font = FontFileOf("DejaVu Sans");
  ASSERT_FALSE(options.font.empty());
  const CommandLineContext context{false, 0, 1024, 768, PathStyle::kPosix};
  const CommandLineServices services{[](const std::string&) { return true; },
                                     [](const std::string&) { return MediaProbeResult{}; },
                                     [](const std::string&) { return ZipSubtitleResult{}; }};
  const CommandLineResult built = BuildCommandLine(clip, subtitle, options, context, services);
  ASSERT_EQ(built.error, "");
  ASSERT_THAT(built.text, HasSubstr(" -font \"" + options.font + "\""));

  std::vector<std::string> arguments =
      ArgumentsForPlayer(built.text,
                         PlayerKnowsAop(player, temp_.Path(), {testing::kPatient, {}}).value())
          .arguments;
  // No window and no sound. The player's built-in subtitle renderer loads the font without a
  // word; the libass renderer names the file it opened, so the run asks for that one.
  for (const char* extra : {"-vo", "null", "-ao", "null", "-ass", "-msglevel", "ass=6"}) {
    arguments.emplace_back(extra);
  }
  int error = 0;
  const std::unique_ptr<Subprocess> run =
      Subprocess::Start({player, arguments, temp_.Path()}, &error);
  ASSERT_NE(run, nullptr) << error;
  const std::string output = testing::ReadOutput(*run, std::chrono::seconds(30));
  EXPECT_EQ(run->Wait(5000), 0) << output;
  EXPECT_THAT(output, HasSubstr("-> " + options.font + ", 0, ")) << output;
  EXPECT_THAT(output, HasSubstr("Exiting... (End of file)"));
}

}  // namespace
}  // namespace orv
