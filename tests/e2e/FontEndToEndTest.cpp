// The subtitle settings reach Debian's real mplayer: the font chosen by name is the file it
// loads, and with the default settings Hungarian accents are what it draws.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MediaFiles.h"
#include "PrivateHome.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"
#include "platform/Subprocess.h"
#include "playback/CommandLine.h"
#include "playback/PlayerArguments.h"
#include "settings/Fontsel.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::TempFolder;

// The Hungarian pangram with every accented letter of the language, in UTF-8 and in
// ISO-8859-2.
constexpr char kAccentedLine[] = "árvíztűrő tükörfúrógép";
constexpr char kAccentedLineLatin2[] = "\xe1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p";

std::string Srt(const std::string& line) {
  return "1\r\n00:00:00,000 --> 00:01:00,000\r\n" + line + "\r\n\r\n";
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class FontEndToEndTest : public ::testing::Test {
 protected:
  testing::PrivateHome home_;

  // The command line the program builds for a local clip and its subtitle.
  static std::string Built(const std::string& clip, const std::string& subtitle,
                           const Options& options) {
    const CommandLineContext context{false, 0, 1024, 768, PathStyle::kPosix};
    const CommandLineServices services{[](const std::string&) { return true; },
                                       [](const std::string&) { return MediaProbeResult{}; },
                                       [](const std::string&) { return ZipSubtitleResult{}; }};
    const CommandLineResult built = BuildCommandLine(clip, subtitle, options, context, services);
    EXPECT_EQ(built.error, "");
    return built.text;
  }

  // Runs `program` to its end; its merged output. A generous limit: a busy machine is slow.
  std::string Run(const std::string& program, const std::vector<std::string>& arguments,
                  int* exit_code) {
    int error = 0;
    const std::unique_ptr<Subprocess> run =
        Subprocess::Start({program, arguments, temp_.Path()}, &error);
    EXPECT_NE(run, nullptr) << program << ": " << error;
    if (run == nullptr) return {};
    const std::string output = testing::ReadOutput(*run, std::chrono::minutes(3));
    *exit_code = run->Wait(60000).value_or(-1);
    return output;
  }

  // The player with the arguments of `text` and `extra` after them.
  std::string Play(const std::string& player, const std::string& text,
                   std::initializer_list<const char*> extra, int* exit_code) {
    std::vector<std::string> arguments =
        ArgumentsForPlayer(text,
                           PlayerKnowsAop(player, temp_.Path(), {testing::kPatient, {}}).value())
            .arguments;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Run(player, arguments, exit_code);
  }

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
  const std::string text = Built(clip, subtitle, options);
  ASSERT_THAT(text, HasSubstr(" -font \"" + options.font + "\""));

  // No window and no sound. The player's built-in subtitle renderer loads the font without a
  // word; the libass renderer names the file it opened, so the run asks for that one.
  int exit_code = -1;
  const std::string output =
      Play(player, text, {"-vo", "null", "-ao", "null", "-ass", "-msglevel", "ass=6"}, &exit_code);
  EXPECT_EQ(exit_code, 0) << output;
  EXPECT_THAT(output, HasSubstr("-> " + options.font + ", 0, ")) << output;
  EXPECT_THAT(output, HasSubstr("Exiting... (End of file)"));
}

// A user who never opens the font page plays a Hungarian subtitle, written in either of the
// two encodings such files come in, and reads its accents: the frame the player writes is
// read back by OCR.
TEST_F(FontEndToEndTest, DefaultSettingsShowHungarianAccentsInBothEncodings) {
  const std::string player = FindPlayer("").value_or("");
  ASSERT_FALSE(player.empty()) << "mplayer is not installed";
  const std::string ocr = testing::ProgramOnPath("tesseract").value_or("");
  ASSERT_FALSE(ocr.empty()) << "tesseract-ocr is not installed";
  // Large enough for letters that OCR reads without scaling; dark, so the text stands out.
  const std::string clip = temp_.File("clip.y4m");
  testing::WriteY4m(clip, 640, 360, 5);

  const struct {
    const char* name;
    std::string subtitle;
  } cases[] = {{"utf-8", Srt(kAccentedLine)}, {"iso-8859-2", Srt(kAccentedLineLatin2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string subtitle = temp_.Write(std::string(c.name) + ".srt", c.subtitle);
    const std::string frames = temp_.File(std::string("frames-") + c.name);
    std::filesystem::create_directory(frames);

    // The defaults, with what a user could type into the extra parameters: the pictures as
    // PNG files, the subtitles drawn into them (the PNG output draws none of its own) by
    // the expand filter's OSD switch, three frames and no sound.
    Options options;
    options.parameters = "-vf expand=0:0:0:0:1 -vo png:outdir=" + frames + " -frames 3 -ao null";
    const std::string text = Built(clip, subtitle, options);

    int exit_code = -1;
    const std::string output = Play(player, text, {}, &exit_code);
    ASSERT_EQ(exit_code, 0) << text << "\n" << output;
    const std::string last_frame = frames + "/00000003.png";
    ASSERT_TRUE(std::filesystem::exists(last_frame)) << text << "\n" << output;

    const std::string read = Run(ocr, {last_frame, "-", "-l", "hun"}, &exit_code);
    ASSERT_EQ(exit_code, 0) << read;
    const std::vector<std::string> words = Words(read);
    EXPECT_THAT(words, Contains("árvíztűrő")) << text << "\nOCR: " << read;
    EXPECT_THAT(words, Contains("tükörfúrógép")) << text << "\nOCR: " << read;
  }
}

}  // namespace
}  // namespace orv
