#include "CommandLine.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Every switch off: each case turns on what it needs.
Options AllOff() {
  Options options;
  for (const OptionSpec& option : OptionTable()) {
    if (const auto* flag = std::get_if<bool Options::*>(&option.holder)) options.** flag = false;
  }
  return options;
}

struct Fixture {
  Options options = AllOff();
  CommandLineContext context{false, 0, 1024, 768, PathStyle::kPosix};
  std::vector<std::string> probe_lines;
  bool probe_starts = true;
  int probes = 0;
  ZipSubtitleResult zip;

  CommandLineResult Build(const std::string& media, const std::string& second = "") {
    const CommandLineServices services{[](const std::string& path) {
                                         // Fixed disks: C: and D: in Windows examples, everything
                                         // under / otherwise.
                                         return path.starts_with("C:") || path.starts_with("D:") ||
                                                path.starts_with("/");
                                       },
                                       [this](const std::string&) {
                                         ++probes;
                                         return MediaProbeResult{probe_starts, probe_lines};
                                       },
                                       [this](const std::string&) { return zip; }};
    return BuildCommandLine(media, second, options, context, services);
  }
  std::string Text(const std::string& media, const std::string& second = "") {
    const CommandLineResult result = Build(media, second);
    EXPECT_EQ(result.error, "") << media;
    return result.text;
  }
};

TEST(BuildCommandLineTest, TheThreeWorkedExamples) {
  Fixture file;
  file.context.path_style = PathStyle::kWindows;
  file.options.fullscreen = file.options.double_buffer = true;
  file.options.custom_volume = file.options.normalize = true;
  file.options.volume = 100;
  file.options.subfont_outline = true;
  file.options.subfont_outline_value = 2;
  file.options.cache = file.options.dont_cache_harddisk = true;
  EXPECT_EQ(file.Text("C:\\Filmek\\Egy film.avi", "C:\\Filmek\\Egy film.srt"),
            "\"C:\\Filmek\\Egy film.avi\" -sub \"C:\\Filmek\\Egy film.srt\" -fs -double "
            "-aop \"list=volume,volnorm:volume=100\" -subfont-outline 2");

  Fixture dvd;
  dvd.context.media_tab = 1;
  dvd.options.dvd_drive = "D:";
  dvd.options.alang = "hu";
  dvd.options.slang = "en";
  dvd.options.graphic_eq = dvd.options.post_processing = true;
  dvd.options.cache = dvd.options.dont_cache_harddisk = true;
  dvd.options.movie_aspect = "16:9";
  EXPECT_EQ(dvd.Text("dvd://2"),
            "dvd://2 -vf eq,pp -autoq 10 -dvd-device d: -alang hu -slang en -cache 1024 "
            "-aspect 16:9");

  Fixture geometry;
  geometry.options.parameters = "-vf scale=640:272";
  geometry.options.pan_scan = geometry.options.expand = true;
  geometry.options.pan_scan_value = 50;
  geometry.probe_lines = {"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=304"};
  EXPECT_EQ(geometry.Text("D:\\x.avi"), "D:\\x.avi  -vf scale=640:272,expand=563:422,crop=563");
}

TEST(BuildCommandLineTest, GeometryFollowsThirtyTwoBitAspects) {
  const struct {
    int width, height, screen_width, screen_height;
    bool expand;
    int pan_scan;
    const char* text;
  } cases[] = {
      {720, 576, 1024, 768, true, 0, "/x.avi -vf expand=769:576"},
      {640, 480, 1024, 768, true, 0, "/x.avi"},
      {720, 304, 1024, 768, true, 50, "/x.avi -vf expand=563:422,crop=563"},
      {720, 304, 1024, 768, false, 100, "/x.avi -vf crop=406"},
      {720, 304, 1024, 768, false, 49, "/x.avi -vf crop=567"},
      {720, 304, 1024, 768, false, 0, "/x.avi"},
      {720, 576, 1280, 1024, true, 0, "/x.avi"},
      {400, 300, 1920, 1080, false, 100, "/x.avi"},  // narrower than the screen: no crop
      {1920, 800, 1024, 768, true, 0, "/x.avi -vf expand=1920:1438"},  // 1439.99996
      {1080, 1080, 1024, 768, true, 0, "/x.avi -vf expand=1441:1080"},
      {0, 480, 1024, 768, true, 100, "/x.avi -vf expand=641:480"},
      {720, 0, 1024, 768, true, 100, "/x.avi"},  // no height: no geometry at all
  };
  for (const auto& c : cases) {
    Fixture f;
    f.context.screen_width = c.screen_width;
    f.context.screen_height = c.screen_height;
    f.options.expand = c.expand;
    f.options.pan_scan = c.pan_scan > 0;
    f.options.pan_scan_value = c.pan_scan;
    f.probe_lines = {"ID_VIDEO_WIDTH=" + std::to_string(c.width),
                     "ID_VIDEO_HEIGHT=" + std::to_string(c.height)};
    EXPECT_EQ(f.Text("/x.avi"), c.text) << c.width << "x" << c.height;
  }
}

TEST(BuildCommandLineTest, AProbeWithoutSizesGivesNoGeometry) {
  for (const std::vector<std::string>& lines :
       std::vector<std::vector<std::string>>{{},
                                             {"ID_VIDEO_WIDTH=720"},
                                             {"ID_AUDIO_ID=0"},
                                             {"ID_VIDEO_WIDTH=x", "ID_VIDEO_HEIGHT=576"}}) {
    Fixture f;
    f.options.expand = f.options.graphic_eq = true;
    f.probe_lines = lines;
    EXPECT_EQ(f.Text("/a.avi"), "/a.avi -vf eq");
  }
  Fixture not_started;
  not_started.options.expand = true;
  not_started.probe_starts = false;
  not_started.probe_lines = {"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=576"};
  EXPECT_EQ(not_started.Text("/a.avi"), "/a.avi");

  Fixture case_blind;  // names match without case; the first line of a name counts
  case_blind.options.expand = true;
  case_blind.probe_lines = {"ID_video_width=720", "ID_VIDEO_HEIGHT=576", "ID_VIDEO_WIDTH=1"};
  EXPECT_EQ(case_blind.Text("/a.avi"), "/a.avi -vf expand=769:576");

  Fixture no_probe;  // only pan-scan and expand run the player first
  no_probe.options.graphic_eq = no_probe.options.post_processing = true;
  no_probe.Text("/a.avi");
  EXPECT_EQ(no_probe.probes, 0);
}

TEST(BuildCommandLineTest, EdgeCases) {
  const struct {
    const char* name;
    void (*set)(Fixture&);
    const char* media;
    const char* second;
    const char* text;
  } cases[] = {
      {"bare path", [](Fixture&) {}, "/m/a.avi", "", "/m/a.avi"},
      {"quoted path", [](Fixture&) {}, "/m/a b.avi", "", "\"/m/a b.avi\""},
      {"quoted url", [](Fixture&) {}, "http://h/a b", "", "\"http://h/a b\""},
      {"subtitle", [](Fixture&) {}, "/m/a.avi", "/m/a b.srt", "/m/a.avi -sub \"/m/a b.srt\""},
      {"dvd device from the row", [](Fixture& f) { f.options.dvd_drive = "/dev/sr1"; }, "DVD://3",
       "/dev/sr0", "DVD://3 -dvd-device /dev/sr0"},
      {"dvd device from the folder tab",
       [](Fixture& f) {
         f.context.media_tab = 2;
         f.options.last_dvd_folder = "/media/My DVD";
       },
       "dvd://1", "", "dvd://1 -dvd-device \"/media/My DVD\""},
      {"dvd drive from the drive tab", [](Fixture& f) { f.options.dvd_drive = "/dev/sr0"; },
       "dvd://1", "", "dvd://1 -dvd-device /dev/sr0"},
      {"no drive chosen", [](Fixture&) {}, "dvd://1", "", "dvd://1"},
      {"device in the parameters",
       [](Fixture& f) {
         f.options.parameters = "-dvd-device /dev/sr9";
         f.options.dvd_drive = "/dev/sr0";
       },
       "dvd://1", "", "dvd://1 -dvd-device /dev/sr9"},
      {"languages only for dvds",
       [](Fixture& f) {
         f.options.alang = "hu";
         f.options.slang = "en";
       },
       "/m/a.avi", "", "/m/a.avi"},
      {"user -af stays without the filter block",
       [](Fixture& f) { f.options.parameters = "-af x"; }, "/m/a.avi", "", "/m/a.avi -af x"},
      {"user -af heads the chain",
       [](Fixture& f) {
         f.options.parameters = "-af x -fs";
         f.options.emulate_subwoofer = true;
       },
       "/m/a.avi", "", "/m/a.avi  -fs -af x,sub"},
      {"mixing alone moves the user's list",
       [](Fixture& f) {
         f.options.parameters = "-af  x";
         f.options.custom_ac3_mixing = true;
       },
       "/m/a.avi", "", "/m/a.avi  -af x"},
      {"mixing alone writes nothing", [](Fixture& f) { f.options.custom_ac3_mixing = true; },
       "/m/a.avi", "", "/m/a.avi"},
      {"equalizer and subwoofer",
       [](Fixture& f) {
         f.options.eq = f.options.emulate_subwoofer = true;
         f.options.eq_bands[0] = -15;
       },
       "/m/a.avi", "", "/m/a.avi -af equalizer=1.5:0:0:0:0:0:0:0:0:0,sub"},
      {"a path that holds -vf keeps it", [](Fixture& f) { f.options.post_processing = true; },
       "/m/my-vfx.avi", "/s/x -vf y.srt", "/m/my-vfx.avi -sub \"/s/x -vf y.srt\" -vf pp -autoq 10"},
      {"only a word of its own is an option",
       [](Fixture& f) {
         f.options.parameters = "-vfx 1 -vf scale";
         f.options.graphic_eq = true;
       },
       "/m/a.avi", "", "/m/a.avi -vfx 1  -vf scale,eq"},
      {"an option name at the end takes no value from the next piece",
       [](Fixture& f) {
         f.options.parameters = "-vf";
         f.options.fullscreen = f.options.graphic_eq = true;
       },
       "/m/a.avi", "", "/m/a.avi  -fs -vf eq"},
      {"volume only",
       [](Fixture& f) {
         f.options.custom_volume = true;
         f.options.volume = 80;
       },
       "/a", "", "/a -aop \"list=volume:volume=80\""},
      {"normalize only", [](Fixture& f) { f.options.normalize = true; }, "/a", "",
       "/a -aop \"list=volnorm\""},
      {"extra stereo only",
       [](Fixture& f) {
         f.options.extra_stereo = true;
         f.options.extra_stereo_val = 30;
       },
       "/a", "", "/a -aop \"list=extrastereo:mul=3\""},
      {"normalize and extra stereo",
       [](Fixture& f) {
         f.options.normalize = f.options.extra_stereo = true;
         f.options.extra_stereo_val = 25;
       },
       "/a", "", "/a -aop \"list=volnorm,extrastereo:mul=2.5\""},
      {"all three plug-ins at zero",
       [](Fixture& f) {
         f.options.custom_volume = f.options.normalize = f.options.extra_stereo = true;
         f.options.volume = f.options.extra_stereo_val = 0;
       },
       "/a", "", "/a -aop \"list=volume,volnorm,extrastereo:volume=0:mul=0\""},
      {"post-processing only", [](Fixture& f) { f.options.post_processing = true; }, "/a", "",
       "/a -vf pp -autoq 10"},
      {"no loop in a playlist run",
       [](Fixture& f) {
         f.options.loop = true;
         f.context.playlist_mode = true;
       },
       "/a", "", "/a"},
      {"loop", [](Fixture& f) { f.options.loop = true; }, "/a", "", "/a -loop 0"},
      {"channels without a selection",
       [](Fixture& f) {
         f.options.set_channels = true;
         f.options.channels = 0;
       },
       "/a", "", "/a -channels 0"},
      {"font alone",
       [](Fixture& f) {
         f.options.font = "arial.ttf";
         f.options.sub_cp = "";
       },
       "/a", "", "/a -font \"arial.ttf\""},
      {"font and code page", [](Fixture& f) { f.options.font = "arial.ttf"; }, "/a", "",
       "/a -font \"arial.ttf\" -subcp latin2"},
      {"code page without font", [](Fixture&) {}, "/a", "", "/a"},
      {"font scale and blur",
       [](Fixture& f) {
         f.options.set_font_scale = f.options.subfont_blur = f.options.on_top = true;
         f.options.font_scale_position = 8;
         f.options.subfont_blur_value = 3;
       },
       "/a", "", "/a -ontop -subfont-text-scale 2.6 -subfont-blur 3"},
      {"cache for a stream",
       [](Fixture& f) { f.options.cache = f.options.dont_cache_harddisk = true; }, "http://h/s", "",
       "http://h/s -cache 1024"},
      {"no cache on a local disk",
       [](Fixture& f) { f.options.cache = f.options.dont_cache_harddisk = true; }, "/m/a.avi", "",
       "/m/a.avi"},
      {"the gate off writes no cache", [](Fixture& f) { f.options.cache = true; }, "http://h/s", "",
       "http://h/s"},
      {"cache for a dvd",
       [](Fixture& f) {
         f.options.cache = f.options.dont_cache_harddisk = true;
         f.options.cache_size = "8192";
       },
       "dvd://1", "", "dvd://1 -cache 8192"},
      {"proxy for a stream", [](Fixture& f) { f.options.http_proxy = "proxy:8080"; }, "http://h/s",
       "", "http_proxy://proxy:8080/http://h/s"},
      {"no proxy for a file", [](Fixture& f) { f.options.http_proxy = "proxy:8080"; }, "/m/a.avi",
       "", "/m/a.avi"},
      {"zip subtitle", [](Fixture& f) { f.zip.path = "/run/orvane/a b.srt"; }, "/m/a.avi",
       "/m/subs.Zip", "/m/a.avi -sub \"/run/orvane/a b.srt\""},
      {"zip without subtitle", [](Fixture&) {}, "/m/a.avi", "/m/subs.zip", "/m/a.avi"},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.set(f);
    EXPECT_EQ(f.Text(c.media, c.second), c.text) << c.name;
  }
}

TEST(BuildCommandLineTest, RefusesNamesThatCouldSmuggleOptions) {
  Fixture f;
  EXPECT_NE(f.Build("/m/a\" -dumpfile \"/home/u/.bashrc").error, "");
  EXPECT_NE(f.Build("/m/a.avi", "/m/a.srt\" -dumpstream \"").error, "");
  EXPECT_NE(f.Build("dvd://1", "/dev/sr0\" -fs").error, "");
  f.context.media_tab = 2;
  f.options.last_dvd_folder = "/media/x\" -fs";
  EXPECT_NE(f.Build("dvd://1").error, "");
  Fixture zip;
  zip.zip.path = "/run/orvane/evil\" -dumpfile x.srt";
  EXPECT_NE(zip.Build("/m/a.avi", "/m/s.zip").error, "");
  Fixture broken_zip;
  broken_zip.zip.error = "Cannot open the archive /m/s.zip.";
  const CommandLineResult result = broken_zip.Build("/m/a.avi", "/m/s.zip");
  EXPECT_EQ(result.error, "Cannot open the archive /m/s.zip.");
  EXPECT_EQ(result.text, "");
}

TEST(ExtractOptionTest, CutsTheNameAndItsValue) {
  std::string text = "/m/a.avi -fs -vf   scale=1:2 -idx";
  TextRange range{9, text.size()};
  EXPECT_EQ(ExtractOption(text, "-vf", range), "scale=1:2");
  EXPECT_EQ(text, "/m/a.avi -fs  -idx");
  EXPECT_EQ(range.end, text.size());
  EXPECT_EQ(ExtractOption(text, "-vf", range), "");
  EXPECT_EQ(text, "/m/a.avi -fs  -idx");

  std::string outside = "/m/-vf x.avi -fs";
  TextRange parameters{13, outside.size()};
  EXPECT_EQ(ExtractOption(outside, "-vf", parameters), "");
  EXPECT_EQ(outside, "/m/-vf x.avi -fs");
}

}  // namespace
}  // namespace orv
