// The real program killed at random moments while it saves its files at an orderly close:
// every file is left whole, with either its old or its new bytes, and no temporary file
// stays behind.
//
// ORV_KILL_TRIALS sets the number of kills (20 by default), ORV_KILL_SEED the moments'
// random seed (printed with the figures, so that a failing run can be repeated).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "ProgramCopy.h"
#include "RunningCopy.h"
#include "TempFolder.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr int kPlaylistRows = 50000;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string History(const std::string& section, const std::string& stem) {
  std::string text = "[" + section + "]\r\n";
  for (int i = 1; i <= 10; ++i)
    text += "Item" + std::to_string(i) + "=" + stem + std::to_string(i) + "\r\n";
  return text + "\r\n";
}

// Every option away from its default, and four full histories. The comment is not carried
// over, so the saved file always differs from this one.
std::string FullSettings() {
  return Lines({"; written by hand",
                "[Main]",
                "Language=hun",
                "LastFile=/media/films/last.avi",
                "LastSubFile=/media/films/last.srt",
                "Parameters=-vf scale=640:480",
                "Fullscreen=1",
                "Idx=1",
                "DisableScrSaver=0",
                "Shutdown=1",
                "OnTop=1",
                "Loop=1",
                "MovieAspect=16:9",
                "Playlist=1",
                "AutoStartDragDrop=1",
                "AutoStartCmdLine=1",
                "CapureOutput=0",
                "ShowResultWindow=0",
                "ShowResultOnErrorOnly=0",
                "MPlayerPriority=4",
                "SettingsPage=2",
                "OneInstanceOnly=1",
                "DVDDrive=/dev/sr7",
                "Cache=0",
                "CacheSize=8192",
                "DontCacheHarddisk=0",
                "FileTypes=.avi;.mkv;.mpl",
                "InputMedia=2",
                "HTTP_Proxy=proxy.example:3128",
                "",
                "[DVD]",
                "LastDVDFolder=/media/dvd/",
                "Title=7",
                "ALang=hu",
                "SLang=en",
                "",
                "[Video]",
                "Double=0",
                "dri=1",
                "GraphicEq=1",
                "ForceYUY2=1",
                "PostProcessing=0",
                "Expand=1",
                "PanScan=1",
                "PanScanValue=70",
                "Transparency=1",
                "",
                "[Audio]",
                "CustomVolume=1",
                "Volume=180",
                "Normalize=1",
                "ExtraStereo=1",
                "ExtraStereoVal=40",
                "SetChannels=1",
                "Channels=4",
                "EmulateSubwoofer=1",
                "EQ=1",
                "EQPreset=Rock",
                "EQSettings=1.5:2:0:0:-3:0:0:4:0:1",
                "CustomAC3Mixing=1",
                "MixerProfile=studio",
                "",
                "[Font]",
                "Font=/usr/share/fonts/a.ttf",
                "FontFace=Sans",
                "SetFontScale=1",
                "FontScale=4.5",
                "SubCp=cp1250",
                "SubfontOutline=1",
                "SubfontOutlineValue=5",
                "SubfontBlur=1",
                "SubfontBlurValue=6",
                ""}) +
         History("Parameters", "-speed ") + History("Files", "/media/films/f") +
         History("Subtitles", "/media/films/s") + History("DVDFolders", "/media/dvd/d");
}

// Rows under an older program's version; every third row has a subtitle.
std::string BigPlaylist() {
  std::string media = "[Settings]\r\nVersion=ORV 0.0.1\r\n\r\n[Media files]\r\n";
  std::string subtitles = "[Subtitles]\r\n";
  for (int row = 0; row < kPlaylistRows; ++row) {
    const std::string stem =
        "/media/films/folder " + std::to_string(row / 100) + "/film " + std::to_string(row);
    media += std::to_string(row) + "=" + stem + ".avi\r\n";
    if (row % 3 == 0) subtitles += std::to_string(row) + "=" + stem + ".srt\r\n";
  }
  return media + "\r\n" + subtitles + "\r\n";
}

std::string Presets() {
  return Lines({"[Rock]", "Gains=4:3:0:-2:-1:0:2:4:5:5", "", "[Speech]",
                "Gains=-2:-1:0:3:5:5:3:0:-1:-2", ""});
}

struct SavedFile {
  std::string name;
  std::string old_bytes;
  std::string new_bytes;  // what an uninterrupted close leaves
};

int EnvironmentCount(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

class KillDuringSavesTest : public ::testing::Test {
 protected:
  KillDuringSavesTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  ~KillDuringSavesTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  // The files as they stood before the run, and nothing else beside the program.
  void Restore() {
    for (const auto& entry : fs::directory_iterator(program_)) {
      const std::string name = entry.path().filename().string();
      if (name != "orv" && name != "liborvane.so") fs::remove_all(entry.path());
    }
    for (const SavedFile& file : files_) temp_.Write("program/" + file.name, file.old_bytes);
  }

  // The program with its window up.
  std::unique_ptr<Subprocess> StartWindow() {
    int error = 0;
    auto program = Subprocess::Start({program_ + "orv", {}, program_}, &error);
    EXPECT_NE(program, nullptr) << error;
    if (program && !testing::WaitForWindow(socket_)) {
      ADD_FAILURE() << "the window did not come up";
      return nullptr;
    }
    return program;
  }

  // Closes the program the orderly way; how long the close took, or nullopt when it failed.
  std::optional<Clock::duration> Close(Subprocess& program) {
    const auto signalled = Clock::now();
    ::kill(static_cast<pid_t>(program.id()), SIGTERM);
    const std::optional<int> code = program.Wait(30000);
    EXPECT_EQ(code, 0);
    if (code != 0) return std::nullopt;
    return Clock::now() - signalled;
  }

  // Names in the program folder that are none of its files, and a per-user folder if one
  // was made.
  std::vector<std::string> Strays() const {
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(program_)) {
      const std::string name = entry.path().filename().string();
      // The player's answers are saved when they come, not at the close.
      if (name == "orv" || name == "liborvane.so" || name == "players.ini") continue;
      if (std::none_of(files_.begin(), files_.end(),
                       [&](const SavedFile& file) { return file.name == name; })) {
        strays.push_back(name);
      }
    }
    if (fs::exists(temp_.Path() + "profile")) strays.push_back("the per-user folder");
    return strays;
  }

  std::string Bytes(const SavedFile& file) const { return TempFolder::Read(program_ + file.name); }

  // The copy asks the player on PATH, the real one, which writes into its home.
  testing::PrivateHome home_;
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
  std::string runtime_ = temp_.Path() + "run";
  std::string socket_ = runtime_ + "/orvane/orv.socket";
  std::vector<SavedFile> files_ = {{"orv.ini", FullSettings(), ""},
                                   {"playlist.mpl", BigPlaylist(), ""},
                                   {"equalizer.ini", Presets(), ""}};
};

TEST_F(KillDuringSavesTest, EveryFileIsWholeWithItsOldOrItsNewBytes) {
  // Uninterrupted closes give the new bytes and the length of the saves; they are the same
  // each time.
  std::vector<Clock::duration> closes;
  for (int run = 0; run < 3; ++run) {
    Restore();
    auto program = StartWindow();
    ASSERT_TRUE(program);
    const std::optional<Clock::duration> took = Close(*program);
    ASSERT_TRUE(took.has_value());
    closes.push_back(*took);
    ASSERT_THAT(Strays(), ::testing::IsEmpty());
    for (SavedFile& file : files_) {
      if (run == 0) file.new_bytes = Bytes(file);
      ASSERT_EQ(Bytes(file), file.new_bytes) << file.name << " differs between two closes";
    }
  }
  // Otherwise the check below could not tell the two apart.
  ASSERT_NE(files_[0].new_bytes, files_[0].old_bytes);
  ASSERT_NE(files_[1].new_bytes, files_[1].old_bytes);
  ASSERT_GT(files_[1].new_bytes.size(), 3000000u);

  const int trials = EnvironmentCount("ORV_KILL_TRIALS", 20);
  const unsigned seed = static_cast<unsigned>(
      EnvironmentCount("ORV_KILL_SEED", static_cast<int>(std::random_device()() >> 1)));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  // The moments cover a close of the usual length (the middle one of the three), one moment in
  // each equal slice of it.
  std::sort(closes.begin(), closes.end());
  const auto close_us = std::chrono::duration_cast<std::chrono::microseconds>(closes[1]);
  const double span_us = static_cast<double>(close_us.count());
  // Per file: how often it was found with its old bytes, with its new ones, neither.
  std::vector<std::array<int, 3>> found(files_.size());
  int closed_before_kill = 0;
  std::vector<std::string> temporaries;
  for (int trial = 0; trial < trials; ++trial) {
    const auto moment =
        std::chrono::microseconds(static_cast<long>(span_us * (trial + within(random)) / trials));
    Restore();
    auto program = StartWindow();
    ASSERT_TRUE(program);
    ::kill(static_cast<pid_t>(program->id()), SIGTERM);
    std::this_thread::sleep_for(moment);
    if (program->Ended()) ++closed_before_kill;
    ::kill(static_cast<pid_t>(program->id()), SIGKILL);
    ASSERT_TRUE(program->Wait(10000).has_value());

    for (size_t i = 0; i < files_.size(); ++i) {
      const SavedFile& file = files_[i];
      const std::string bytes = Bytes(file);
      if (bytes == file.old_bytes) {
        ++found[i][0];
      } else if (bytes == file.new_bytes) {
        ++found[i][1];
      } else {
        ++found[i][2];
        ADD_FAILURE() << file.name << " is neither old nor new after a kill " << moment.count()
                      << " us after the signal: " << bytes.size() << " bytes (seed " << seed
                      << ", trial " << trial << ")";
      }
    }
    const std::vector<std::string> strays = Strays();
    if (strays.empty()) continue;
    // What a killed save leaves, the next run clears away.
    temporaries.insert(temporaries.end(), strays.begin(), strays.end());
    auto next = StartWindow();
    ASSERT_TRUE(next);
    EXPECT_THAT(Strays(), ::testing::IsEmpty())
        << "left by a kill " << moment.count() << " us after the signal; still there once the "
        << "next start's window is up";
    ASSERT_TRUE(Close(*next).has_value());
    EXPECT_THAT(Strays(), ::testing::IsEmpty());
  }
  std::string names;
  for (const std::string& name : temporaries) names += " " + name;
  std::printf(
      "kill during saves: %d trials (seed %u) over a close of %lld ms, %d of them after the "
      "program had ended; %zu temporary files seen:%s\n",
      trials, seed, static_cast<long long>(close_us.count() / 1000), closed_before_kill,
      temporaries.size(), names.c_str());
  for (size_t i = 0; i < files_.size(); ++i) {
    std::printf("  %s: %d old, %d new, %d neither%s\n", files_[i].name.c_str(), found[i][0],
                found[i][1], found[i][2],
                files_[i].old_bytes == files_[i].new_bytes ? " (a close leaves it as it is)" : "");
  }
}

// What a save killed between naming its temporary and renaming it leaves. The default
// playlist may never be saved again (an empty one is deleted instead), so waiting for the
// next save is not enough.
TEST_F(KillDuringSavesTest, TemporariesOfKilledSavesAreGoneOnceTheNextWindowIsUp) {
  Restore();
  fs::remove(program_ + "playlist.mpl");
  for (const char* name : {"program/.orv.ini.Ab12Cd", "program/.playlist.mpl.Zz99zz",
                           "profile/.orv.ini.Qq00Qq", "profile/.playlist.mpl.Yy11Yy"}) {
    temp_.Write(name, "left by a killed save");
  }
  temp_.Write("program/.orv.ini.bak", "not one of the program's");
  auto program = StartWindow();
  ASSERT_TRUE(program);
  const auto others = ::testing::UnorderedElementsAre(".orv.ini.bak", "the per-user folder");
  EXPECT_THAT(Strays(), others);
  EXPECT_TRUE(fs::is_empty(temp_.Path() + "profile"));
  ASSERT_TRUE(Close(*program).has_value());
  EXPECT_THAT(Strays(), others);
  EXPECT_FALSE(fs::exists(program_ + "playlist.mpl"));
}

}  // namespace
}  // namespace orv
