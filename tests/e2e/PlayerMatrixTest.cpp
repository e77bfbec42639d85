// Debian's real mplayer plays what the program builds: every option that reaches the command
// line, alone and together, on clips of many picture sizes, on sound alone, with a subtitle
// and with a zipped one, under hostile names. The player draws through its x11 output on the
// X server the test runs under (some faults show only there: with no picture it plays), with
// no sound card. Each run must end by itself with 0 after it began playback; the runs go side
// by side, and a generous limit stops one that hangs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MediaFiles.h"
#include "PrivateHome.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"
#include "WorkedOptions.h"
#include "ZipFiles.h"
#include "platform/Files.h"
#include "platform/Subprocess.h"
#include "playback/CommandLine.h"
#include "playback/ExecUnit.h"
#include "playback/MediaProbe.h"
#include "playback/PlayerArguments.h"
#include "playback/Unzipfile.h"
#include "settings/Fontsel.h"
#include "util/FileIo.h"

namespace orv {
namespace {

using testing::TempFolder;

// Far beyond what a clip of less than a second takes on any machine, however busy.
constexpr auto kRunLimit = std::chrono::minutes(4);
// Runs at once: enough to keep two cores busy while players wait for the X server.
constexpr int kRunsAtOnce = 3;

struct Screen {
  int width, height;
};
constexpr Screen k4To3{1024, 768};
constexpr Screen k5To4{1280, 1024};
constexpr Screen k16To9{1920, 1080};

// One playback: the media, its subtitle and the settings, as the window would start it.
struct Playback {
  std::string name;  // for the report
  std::string media;
  std::string subtitle;
  Options options;
  Screen screen = k4To3;
  bool playlist_mode = false;
  // A looping run never ends by itself: it is stopped after this many status lines. The
  // player ends each pass through the clip with one or two, as a terminal shows them.
  int stop_after_status_lines = 0;
};

struct Outcome {
  std::string text;  // the argument text as the output window shows it
  std::string error;
  std::vector<std::string> lines;
  bool in_time = false;  // it ended (a looping run: looped) within the limit
  std::optional<int> exit_code;
  int starts = 0;        // "Starting playback..." lines
  int status_lines = 0;  // "A: ... V: ..." lines
};

// Collects one player's lines and its end, as the main window does.
class Collector : public PlayerOutputSink {
 public:
  explicit Collector(int stop_after_status_lines)
      : stop_after_status_lines_(stop_after_status_lines) {}

  void OnPlayerLines(std::vector<std::string> lines) override {
    const std::lock_guard lock(mutex_);
    for (std::string& line : lines) {
      if (line.find("Starting playback...") != std::string::npos) ++starts_;
      if (line.starts_with("A:")) ++status_lines_;
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  void OnPlayerExited(int exit_code) override {
    const std::lock_guard lock(mutex_);
    exit_code_ = exit_code;
    changed_.notify_all();
  }

  // Waits for the end, or for the passes a looping run is stopped after; false when neither
  // came within the limit.
  bool AwaitEndOrPasses(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] {
      return exit_code_.has_value() ||
             (stop_after_status_lines_ > 0 && status_lines_ >= stop_after_status_lines_);
    });
  }
  bool AwaitEnd(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return exit_code_.has_value(); });
  }

  void Report(Outcome& outcome) {
    const std::lock_guard lock(mutex_);
    outcome.lines = lines_;
    outcome.exit_code = exit_code_;
    outcome.starts = starts_;
    outcome.status_lines = status_lines_;
  }

 private:
  const int stop_after_status_lines_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::optional<int> exit_code_;
  int starts_ = 0;
  int status_lines_ = 0;
};

class PlayerMatrixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new testing::PrivateHome;
    media_ = new TempFolder;
    player_ = FindPlayer("").value_or("");
    if (player_.empty()) return;
    knows_aop_ = PlayerKnowsAop(player_, media_->Path(), {testing::kPatient, {}}).value_or(false);
    for (const char* size : {"320x240", "321x241", "640x360", "720x304", "1280x720", "1920x1080"}) {
      MakeClip(size);
    }
    // Sound alone.
    testing::WriteWav(media_->File("tone.wav"), 0.4, 44100);
    // A Hungarian subtitle beside the smallest clip, and the same zipped.
    const std::string srt =
        "1\r\n00:00:00,000 --> 00:00:01,000\r\n\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91\r\n\r\n";
    media_->Write("320x240.srt", srt);
    testing::WriteZip(media_->File("320x240-subtitles.zip"), {{"film.srt", srt}});
    // Names a shell, the player's option parser or a UTF-8 reader would trip over.
    for (const std::string& hostile :
         {std::string("-fs leading dash.avi"), std::string("tab\there \\ and \"quote\".avi"),
          std::string("caf\xe9 latin1.avi")}) {
      std::filesystem::copy_file(media_->File("320x240.avi"), media_->File(hostile));
    }
  }
  static void TearDownTestSuite() {
    delete media_;
    delete home_;
  }

  void SetUp() override {
    ASSERT_FALSE(player_.empty()) << "mplayer is not installed";
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr) << "the matrix draws on an X server";
    ASSERT_TRUE(std::filesystem::exists(media_->File("1920x1080.avi"))) << "ffmpeg made no clips";
  }

  // A clip of 10 frames with a tone, in the most common container of the program's users.
  static void MakeClip(const std::string& size) {
    const std::string ffmpeg = testing::ProgramOnPath("ffmpeg").value_or("");
    ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is not installed";
    int error = 0;
    const std::unique_ptr<Subprocess> run =
        Subprocess::Start({ffmpeg,
                           {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=" + size + ":rate=25:duration=0.4", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=0.4:sample_rate=44100", "-c:v", "mpeg4",
                            "-c:a", "pcm_s16le", "-ac", "2", media_->File(size + ".avi")},
                           media_->Path()},
                          &error);
    ASSERT_NE(run, nullptr) << ffmpeg << " cannot start: " << error;
    const std::string output = testing::ReadOutput(*run, kRunLimit);
    ASSERT_EQ(run->Wait(60000), 0) << output;
  }

  static std::string Media(const std::string& name) { return media_->File(name); }

  // Every run of `runs`, side by side; the outcomes in the same order.
  static std::vector<Outcome> PlayAll(const std::vector<Playback>& runs) {
    std::vector<Outcome> outcomes(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kRunsAtOnce; ++i) {
      workers.emplace_back([&] {
        for (size_t at = next++; at < runs.size(); at = next++) outcomes[at] = Play(runs[at]);
      });
    }
    for (std::thread& worker : workers) worker.join();
    return outcomes;
  }

  static Outcome Play(const Playback& run) {
    Outcome outcome;
    const CommandLineContext context{run.playlist_mode, 0, run.screen.width, run.screen.height,
                                     kNativePathStyle};
    SubtitleUnpacker unpacker;
    TempFolder unpacked;
    const CommandLineServices services{
        [](const std::string& path) { return IsLocalDisk(path); },
        [](const std::string& media) {
          return ProbeMedia(player_, media, media_->Path(), {testing::kPatient, {}});
        },
        [&](const std::string& archive) { return unpacker.Extract(archive, unpacked.Path()); }};
    const CommandLineResult built =
        BuildCommandLine(run.media, run.subtitle, run.options, context, services);
    if (!built.error.empty()) {
      outcome.error = built.error;
      return outcome;
    }
    PlayerArgumentList arguments = ArgumentsForPlayer(built.text, knows_aop_);
    outcome.text = arguments.text;
    for (const char* extra : {"-vo", "x11", "-ao", "null"}) arguments.arguments.push_back(extra);

    Collector collector(run.stop_after_status_lines);
    PlayerProcess::StartResult started = PlayerProcess::Start(
        {player_, arguments.arguments, media_->Path(), PriorityAt(run.options.mplayer_priority)},
        collector);
    if (!started.player) {
      outcome.error = "the player did not start: " + std::to_string(started.error);
      return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    outcome.in_time = collector.AwaitEndOrPasses(deadline);
    if (outcome.in_time && run.stop_after_status_lines > 0) {
      started.player->Stop();
      outcome.in_time = collector.AwaitEnd(deadline);
    }
    started.player.reset();  // stops and ends a run that hangs
    collector.Report(outcome);
    return outcome;
  }

  // Each run began playback and ended by itself with 0 (a looping one: went through the clip
  // again and again, and ended when stopped).
  static void ExpectAllPlayed(const std::vector<Playback>& runs) {
    const std::vector<Outcome> outcomes = PlayAll(runs);
    for (size_t i = 0; i < runs.size(); ++i) {
      const Playback& run = runs[i];
      const Outcome& outcome = outcomes[i];
      std::string output;
      for (const std::string& line : outcome.lines) output += line + "\n";
      SCOPED_TRACE(run.name + "\ncommand line: " + outcome.text + "\n" + output);
      ASSERT_EQ(outcome.error, "");
      EXPECT_TRUE(outcome.in_time) << "no end within " << kRunLimit.count() << " minutes";
      EXPECT_EQ(outcome.starts, 1);
      if (run.stop_after_status_lines > 0) {
        EXPECT_GE(outcome.status_lines, run.stop_after_status_lines);
        EXPECT_EQ(outcome.exit_code, kStoppedExitCode);
      } else {
        EXPECT_EQ(outcome.exit_code, 0);
      }
    }
  }

  static inline testing::PrivateHome* home_ = nullptr;
  static inline TempFolder* media_ = nullptr;
  static inline std::string player_;
  static inline bool knows_aop_ = false;
};

// Each option that reaches the command line, alone, on a clip with its subtitle.
TEST_F(PlayerMatrixTest, EveryOptionAlone) {
  const std::vector<std::pair<std::string, std::function<void(Options&)>>> settings = {
      {"defaults", [](Options& o) { o = Options(); }},
      {"nothing", [](Options&) {}},
      {"fullscreen", [](Options& o) { o.fullscreen = true; }},
      {"index", [](Options& o) { o.idx = true; }},
      {"double buffer", [](Options& o) { o.double_buffer = true; }},
      {"direct rendering", [](Options& o) { o.dri = true; }},
      {"on top", [](Options& o) { o.on_top = true; }},
      {"graphic equalizer", [](Options& o) { o.graphic_eq = true; }},
      {"YUY2", [](Options& o) { o.force_yuy2 = true; }},
      {"post-processing", [](Options& o) { o.post_processing = true; }},
      {"start volume 0", [](Options& o) { o.custom_volume = true, o.volume = 0; }},
      {"start volume 255", [](Options& o) { o.custom_volume = true, o.volume = 255; }},
      {"normalize", [](Options& o) { o.normalize = true; }},
      {"extra stereo", [](Options& o) { o.extra_stereo = true, o.extra_stereo_val = 25; }},
      {"equalizer",
       [](Options& o) { o.eq = true, o.eq_bands = {120, -120, 0, 35, -35, 0, 1, -1, 60, -60}; }},
      {"subwoofer", [](Options& o) { o.emulate_subwoofer = true; }},
      {"AC3 mixing", [](Options& o) { o.custom_ac3_mixing = true; }},
      {"1 channel", [](Options& o) { o.set_channels = true, o.channels = 1; }},
      {"6 channels", [](Options& o) { o.set_channels = true, o.channels = 6; }},
      {"font", [](Options& o) { o.font = FontFileOf("DejaVu Sans"); }},
      {"font scale", [](Options& o) { o.set_font_scale = true, o.font_scale_position = 25; }},
      {"outline", [](Options& o) { o.subfont_outline = true, o.subfont_outline_value = 8; }},
      {"blur", [](Options& o) { o.subfont_blur = true, o.subfont_blur_value = 8; }},
      {"code page utf-8", [](Options& o) { o.sub_cp = "utf-8"; }},
      {"code page latin2", [](Options& o) { o.sub_cp = "latin2"; }},
      {"cache on local disks", [](Options& o) { o.cache = true, o.cache_size = "8192"; }},
      {"movie aspect", [](Options& o) { o.movie_aspect = "16:9"; }},
      {"idle priority", [](Options& o) { o.mplayer_priority = 0; }},
      {"high priority", [](Options& o) { o.mplayer_priority = 4; }},
      {"extra parameters",
       [](Options& o) { o.parameters = "-vf scale=160:120 -af volume=3 -speed 2"; }},
      {"loop in a playlist run", [](Options& o) { o.loop = true; }},
  };
  std::vector<Playback> runs;
  for (const auto& [name, set] : settings) {
    Playback run{name, Media("320x240.avi"), Media("320x240.srt"), testing::AllOff()};
    set(run.options);
    run.playlist_mode = name == "loop in a playlist run";
    runs.push_back(run);
  }
  Playback loop{"loop", Media("320x240.avi"), "", testing::AllOff()};
  loop.options.loop = true;
  loop.stop_after_status_lines = 6;
  runs.push_back(loop);
  ExpectAllPlayed(runs);
}

// Pan-scan and expand on every picture size against screens of three shapes.
TEST_F(PlayerMatrixTest, EveryPictureSizeWithPanScanAndExpand) {
  const struct {
    const char* name;
    bool expand;
    int pan_scan;
    bool post_processing;
  } modes[] = {{"pan-scan 50% after post-processing", false, 50, true},
               {"pan-scan 100%", false, 100, false},
               {"expand", true, 0, false},
               {"expand and pan-scan 50%", true, 50, false}};
  std::vector<Playback> runs;
  for (const char* size : {"320x240", "321x241", "640x360", "720x304", "1280x720", "1920x1080"}) {
    for (const Screen screen : {k4To3, k5To4, k16To9}) {
      for (const auto& mode : modes) {
        Playback run{std::string(size) + " on " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height) + ", " + mode.name,
                     Media(std::string(size) + ".avi"), "", testing::AllOff(), screen};
        run.options.expand = mode.expand;
        run.options.pan_scan = mode.pan_scan > 0;
        run.options.pan_scan_value = mode.pan_scan;
        run.options.post_processing = mode.post_processing;
        runs.push_back(run);
      }
    }
  }
  ExpectAllPlayed(runs);
}

// The combinations the design works through, everything at once, sound alone, the zipped
// subtitle and the names that need care.
TEST_F(PlayerMatrixTest, CombinationsSoundAloneZippedSubtitlesAndHostileNames) {
  std::vector<Playback> runs;

  runs.push_back({"the file example", Media("320x240.avi"), Media("320x240.srt"),
                  testing::FileExampleOptions()});
  runs.push_back(
      {"the geometry example", Media("720x304.avi"), "", testing::GeometryExampleOptions()});

  Options everything = Options();
  for (const OptionSpec& option : OptionTable()) {
    if (const auto* flag = std::get_if<bool Options::*>(&option.holder)) everything.** flag = true;
  }
  everything.loop = false;
  everything.shutdown = false;
  everything.dont_cache_harddisk = false;
  everything.volume = 180;
  everything.channels = 2;
  everything.pan_scan_value = 70;
  everything.font = FontFileOf("DejaVu Sans");
  everything.movie_aspect = "4:3";
  everything.parameters = "-vf mirror -af volume=-2";
  runs.push_back({"everything at once, zipped subtitle", Media("321x241.avi"),
                  Media("320x240-subtitles.zip"), everything});
  runs.push_back({"everything at once, sound alone", Media("tone.wav"), "", everything});
  runs.push_back({"defaults, sound alone", Media("tone.wav"), "", Options()});
  runs.push_back({"defaults, zipped subtitle", Media("320x240.avi"), Media("320x240-subtitles.zip"),
                  Options()});
  for (const char* hostile :
       {"-fs leading dash.avi", "tab\there \\ and \"quote\".avi", "caf\xe9 latin1.avi"}) {
    runs.push_back(
        {std::string("name ") + hostile, Media(hostile), Media("320x240.srt"), Options()});
  }
  ExpectAllPlayed(runs);
}

}  // namespace
}  // namespace orv
