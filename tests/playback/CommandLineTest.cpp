/*
 * Exercises the building of the player's command line from a media name, a second name, the
 * options and a context. Fixture supplies the inputs and replaces the disk check, the player probe
 * and the archive reader with lambdas, so that no player or disk is needed. Tables of cases
 * compare the exact text, including its spaces and the order of options. The geometry tests also
 * call the width and height functions directly and compare their results with the filter chain.
 * Random names then check that the text, split again by SplitArguments, gives back the values that
 * went in.
 */
#include "playback/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "WorkedOptions.h"
#include "playback/ArgumentSplit.h"
#include "playback/MediaProbe.h"
#include "util/PathRules.h"
#include "util/Text.h"

namespace orv {
namespace {

using testing::AllOff;

// Holds the inputs of one build and the canned answers of its services. Options start from AllOff,
// so a test switches on just what it looks at, and the default screen is 1024x768 with POSIX
// paths. Use a new Fixture for each case, because options and the probe count carry over between
// builds.
struct Fixture {
  Options options = AllOff();
  CommandLineContext context{false, 0, 1024, 768, PathStyle::kPosix};
  std::vector<std::string> probe_lines;
  bool probe_starts = true;
  int probes = 0;
  ZipSubtitleResult zip;

  CommandLineResult Build(const std::string& media, const std::string& second = "") {
    // The lambdas capture this and read the members when they are called, so a test may change
    // probe_lines or zip right up to the build. The services live only for this call and cannot
    // outlast the Fixture.
    const CommandLineServices services{[](const std::string& path) {
                                         // Fixed disks: C: and D: in Windows examples, everything
                                         // under / otherwise.
                                         return path.starts_with("C:") || path.starts_with("D:") ||
                                                path.starts_with("/");
                                       },
                                       [this](const std::string&) {
                                         // Counted so that a test can prove that the player was
                                         // not started.
                                         ++probes;
                                         return MediaProbeResult{probe_starts, probe_lines};
                                       },
                                       [this](const std::string&) { return zip; }};
    return BuildCommandLine(media, second, options, context, services);
  }
  // For builds that must succeed: an error is reported as a test failure, but the text is still
  // returned so that the caller's comparison runs too. Tests of refused input call Build and look
  // at the error themselves.
  std::string Text(const std::string& media, const std::string& second = "") {
    const CommandLineResult result = Build(media, second);
    EXPECT_EQ(result.error, "") << media;
    return result.text;
  }
};

TEST(BuildCommandLineTest, TheThreeWorkedExamples) {
  Fixture file;
  file.context.path_style = PathStyle::kWindows;
  file.options = testing::FileExampleOptions();
  EXPECT_EQ(file.Text("C:\\Filmek\\Egy film.avi", "C:\\Filmek\\Egy film.srt"),
            "\"C:\\Filmek\\Egy film.avi\" -sub \"C:\\Filmek\\Egy film.srt\" -fs -double "
            "-aop \"list=volume,volnorm:volume=100\" -subfont-outline 2");

  Fixture dvd;
  dvd.context.path_style = PathStyle::kWindows;
  // With tab 1 and no second name, the device comes from dvd_drive, and the Windows path style
  // turns D: into d: in the text.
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
  geometry.options = testing::GeometryExampleOptions();
  geometry.probe_lines = {"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=304"};
  // The two spaces before -vf are what stays behind when a filter option is cut out of the middle
  // of the text and written again at the end. The user's scale comes first in the new chain, then
  // expand, then crop.
  EXPECT_EQ(geometry.Text("D:\\x.avi"), "D:\\x.avi  -vf scale=640:272,expand=560:418,crop=560");
}

TEST(BuildCommandLineTest, GeometryFollowsThirtyTwoBitAspects) {
  // A number after a row is the value before it is made drawable. The screen's aspect is a 32-bit
  // float, and 1024/768 comes out slightly above 4/3. So 576 rows need 768.00002 columns, which
  // goes up to 769 and then to the drawable 768. In the other direction 560 columns give 419.99999
  // rows, cut to 419 and then to the even 418.
  const struct {
    int width, height, screen_width, screen_height;
    bool expand;
    int pan_scan;
    const char* text;
  } cases[] = {
      {720, 576, 1024, 768, true, 0, "/x.avi -vf expand=768:576"},  // 769
      {640, 480, 1024, 768, true, 0, "/x.avi"},
      {720, 304, 1024, 768, true, 50, "/x.avi -vf expand=560:418,crop=560"},  // 563:422, 563
      {720, 304, 1024, 768, false, 100, "/x.avi -vf crop=400"},               // 406
      {720, 304, 1024, 768, false, 49, "/x.avi -vf crop=560"},                // 567
      {720, 304, 1024, 768, false, 0, "/x.avi"},
      {720, 576, 1280, 1024, true, 0, "/x.avi"},
      {400, 300, 1920, 1080, false, 100, "/x.avi"},  // narrower than the screen: no crop
      {1920, 800, 1024, 768, true, 0, "/x.avi -vf expand=1920:1438"},   // 1439.99996
      {1080, 1080, 1024, 768, true, 0, "/x.avi -vf expand=1440:1080"},  // 1441
      {0, 480, 1024, 768, true, 100, "/x.avi -vf expand=640:480"},      // 641
      {720, 0, 1024, 768, true, 100, "/x.avi"},  // no height: no geometry at all
      // Less than a row wider than the screen's aspect: the even height would be below the
      // picture's, so no bands are added.
      {6, 3, 1920, 1080, true, 0, "/x.avi"},
      {65536, 1, 1920, 1080, true, 100, "/x.avi -vf expand=16:8,crop=16"},  // crop=2
  };
  for (const auto& c : cases) {
    Fixture f;
    f.context.screen_width = c.screen_width;
    f.context.screen_height = c.screen_height;
    f.options.expand = c.expand;
    // A strength of 0 also leaves the switch off, so those rows show expand alone or no filter.
    f.options.pan_scan = c.pan_scan > 0;
    f.options.pan_scan_value = c.pan_scan;
    f.probe_lines = {"ID_VIDEO_WIDTH=" + std::to_string(c.width),
                     "ID_VIDEO_HEIGHT=" + std::to_string(c.height)};
    EXPECT_EQ(f.Text("/x.avi"), c.text) << c.width << "x" << c.height;
  }
}

// Every crop and expand width is one the player's x11 output can draw, the picture is never
// cut below nothing nor expanded below itself, and a designed result that is already
// drawable is kept as it is.
TEST(BuildCommandLineTest, GeometryGivesThePlayerDrawableWidths) {
  // The sizes mix common pictures with awkward ones: odd sides, widths at or just above 16, and a
  // width of 0 with a valid height. The screens below include one that is taller than it is wide.
  const int sizes[][2] = {{320, 240}, {321, 241},  {640, 360},   {1280, 720}, {1920, 1080},
                          {720, 576}, {720, 304},  {1000, 400},  {17, 9},     {16, 2},
                          {33, 31},   {1918, 817}, {4096, 1716}, {0, 480}};
  const int screens[][2] = {{1280, 1024}, {1024, 768}, {1920, 1080}, {1366, 768}, {800, 1280}};
  int crops = 0;
  int expands = 0;
  for (const auto& [width, height] : sizes) {
    for (const auto& [screen_width, screen_height] : screens) {
      for (const int pan_scan : {0, 1, 25, 49, 50, 77, 100}) {
        for (const bool expand : {false, true}) {
          const std::string chain =
              GeometryFilterChain(width, height, pan_scan, expand, screen_width, screen_height);
          const std::string where = std::to_string(width) + "x" + std::to_string(height) + " on " +
                                    std::to_string(screen_width) + "x" +
                                    std::to_string(screen_height) + " pan-scan " +
                                    std::to_string(pan_scan) + ": " + chain;
          // Stays at the full width when the chain has no crop, so the expand checks below compare
          // with whatever width is really left.
          int cropped = width;
          int designed_crop = width;
          // PanScanWidth changes its first argument in place and returns whether it did. This
          // gives the width before rounding: for 720x304 at strength 50 on 1024x768 the full crop
          // is 406, half of the 314 columns in excess is 157, and 720 - 157 leaves 563.
          const bool designed_crops =
              PanScanWidth(designed_crop, height, pan_scan, screen_width, screen_height);
          if (const size_t at = chain.find("crop="); at != std::string::npos) {
            ++crops;
            cropped = std::stoi(chain.substr(at + 5));
            EXPECT_TRUE(IsDrawableWidth(cropped)) << where;
            EXPECT_LT(cropped, width) << where;
            EXPECT_TRUE(designed_crops) << where;
            // Rounding may move a width only when it has to, so a crop that is already drawable
            // must come through unchanged.
            if (IsDrawableWidth(designed_crop)) {
              EXPECT_EQ(cropped, designed_crop) << where;
            }
          } else if (designed_crops) {
            // Only a crop that rounds to the whole picture is left out.
            EXPECT_GT(NearestDrawableWidth(designed_crop, kDrawableWidthStep), width - 1) << where;
          }
          if (const size_t at = chain.find("expand="); at != std::string::npos) {
            ++expands;
            ASSERT_TRUE(expand) << where;
            // std::stoi stops at the first character that is not a digit, so the colon ends the
            // width and a comma or the end of the text ends the height. The search for the colon
            // starts at the filter's name.
            const int expanded_width = std::stoi(chain.substr(at + 7));
            const int expanded_height = std::stoi(chain.substr(chain.find(':', at) + 1));
            EXPECT_TRUE(IsDrawableWidth(expanded_width)) << where;
            EXPECT_GE(expanded_width, cropped) << where;
            EXPECT_GE(expanded_height, height) << where;
            // An odd height is allowed only when it is the picture's own; a height that was worked
            // out is even.
            EXPECT_TRUE(expanded_height == height || expanded_height % 2 == 0) << where;
            // The bands are worked out from the cropped width, although the chain names expand
            // before crop. With 720x304 cropped to 560, the 418 rows follow from 560 and not from
            // 720.
            int designed_width = cropped;
            int designed_height = height;
            if (ExpandGeometry(designed_width, designed_height, screen_width, screen_height) &&
                IsDrawableWidth(designed_width)) {
              EXPECT_EQ(expanded_width, designed_width) << where;
              EXPECT_EQ(expanded_height, designed_height) << where;
            }
          }
        }
      }
    }
  }
  // Most checks above sit behind a search for a filter name, so without these counts the test
  // would pass even if no chain held a filter.
  EXPECT_GT(crops, 0);  // the table reaches both filters
  EXPECT_GT(expands, 0);
}

TEST(BuildCommandLineTest, DrawableWidthsRoundToTheNearestStep) {
  // The results are multiples of 16. A tie goes down, as 312 lies 8 from both 304 and 320 and
  // gives 304. The lower bound wins over nearness: 721 gives 720 when 720 is allowed, but 736 when
  // the result must be at least 721.
  const struct {
    int width, at_least, nearest;
  } cases[] = {{320, 0, 320},   {310, 0, 304},   {312, 0, 304},   {313, 0, 320},
               {769, 720, 768}, {563, 0, 560},   {567, 0, 560},   {406, 0, 400},
               {2, 16, 16},     {721, 720, 720}, {721, 721, 736}, {1441, 1080, 1440}};
  for (const auto& c : cases) {
    EXPECT_EQ(NearestDrawableWidth(c.width, c.at_least), c.nearest) << c.width;
  }
}

TEST(BuildCommandLineTest, AProbeWithoutSizesGivesNoGeometry) {
  for (const std::vector<std::string>& lines :
       std::vector<std::vector<std::string>>{{},
                                             {"ID_VIDEO_WIDTH=720"},
                                             {"ID_AUDIO_ID=0"},
                                             {"ID_VIDEO_WIDTH=x", "ID_VIDEO_HEIGHT=576"}}) {
    Fixture f;
    // The equalizer is on to show that a failed probe drops just the geometry: the filter chain is
    // still written with eq in it.
    f.options.expand = f.options.graphic_eq = true;
    f.probe_lines = lines;
    EXPECT_EQ(f.Text("/a.avi"), "/a.avi -vf eq");
  }
  // The lines hold valid sizes on purpose. When the player did not start they must be ignored,
  // otherwise expand=768:576 would appear.
  Fixture not_started;
  not_started.options.expand = true;
  not_started.probe_starts = false;
  not_started.probe_lines = {"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=576"};
  EXPECT_EQ(not_started.Text("/a.avi"), "/a.avi");

  Fixture case_blind;  // names match without case; the first line of a name counts
  case_blind.options.expand = true;
  // The last line would make the width 1 if a later line could replace an earlier one; the
  // expected 768:576 shows that 720 was kept.
  case_blind.probe_lines = {"ID_video_width=720", "ID_VIDEO_HEIGHT=576", "ID_VIDEO_WIDTH=1"};
  EXPECT_EQ(case_blind.Text("/a.avi"), "/a.avi -vf expand=768:576");

  Fixture no_probe;  // only pan-scan and expand run the player first
  no_probe.options.graphic_eq = no_probe.options.post_processing = true;
  // The text does not matter here; the call is made for its effect on the probe count.
  no_probe.Text("/a.avi");
  EXPECT_EQ(no_probe.probes, 0);
}

TEST(BuildCommandLineTest, SizesNoPictureCanHaveGiveNoGeometry) {
  // A side may be 65536 at most, so 65537 is refused for the width and for the height alike. One
  // bad side drops both geometry filters, while eq stays.
  for (const auto& [width, height] : std::vector<std::pair<std::string, std::string>>{
           {"2147483647", "576"},
           {"720", "2147483647"},
           {"2147483647", "2147483647"},
           {"-720", "576"},
           {"720", "-576"},
           {"65537", "576"},
           {"720", "65537"},
       }) {
    Fixture f;
    f.options.expand = f.options.pan_scan = f.options.graphic_eq = true;
    f.options.pan_scan_value = 50;
    f.probe_lines = {"ID_VIDEO_WIDTH=" + width, "ID_VIDEO_HEIGHT=" + height};
    EXPECT_EQ(f.Text("/x.avi"), "/x.avi -vf eq") << width << "x" << height;
  }
  Fixture largest;  // the largest side a picture can have still works
  largest.options.expand = true;
  largest.probe_lines = {"ID_VIDEO_WIDTH=65536", "ID_VIDEO_HEIGHT=65536"};
  // 65536 rows at 4:3 need 87381.33 columns, which goes up to 87382; the nearest multiple of 16 is
  // 87376.
  EXPECT_EQ(largest.Text("/x.avi"), "/x.avi -vf expand=87376:65536");
  Fixture no_screen;
  // Without a screen width there is no aspect to fit the picture to, so expand is left out and the
  // build still succeeds.
  no_screen.context.screen_width = 0;
  no_screen.options.expand = true;
  no_screen.probe_lines = {"ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=576"};
  EXPECT_EQ(no_screen.Text("/x.avi"), "/x.avi");
}

TEST(GeometryTest, ExtremeInputsGiveNoChangeOrAnExactResult) {
  // Here changed is the expected return value and new_width the argument afterwards. When nothing
  // changes, the argument must keep its old value, even a negative one. In the first row the full
  // crop is 769 columns; half of the 2147482878 in excess is 1073741439, and taking that from
  // INT_MAX leaves 1073742208.
  const struct {
    int width, height, strength, screen_width, screen_height;
    bool changed;
    int new_width;
  } pan_scans[] = {
      {INT_MAX, 576, 50, 1024, 768, true, 1073742208},  // no overflow on the way
      {INT_MAX, 1, INT_MAX, 1024, 768, true, 2},        // strength counts as 100 at most
      {720, 304, -5, 1024, 768, false, 720},
      {720, 0, 50, 1024, 768, false, 720},
      {-720, 304, 50, 1024, 768, false, -720},
      {720, 304, 50, 0, 768, false, 720},
      {720, 304, 50, 1024, 0, false, 720},
      {INT_MAX, INT_MAX, 100, INT_MAX, 1, false, INT_MAX},  // the screen is wider
      {INT_MAX, 2, 100, INT_MAX / 2, 1, false, INT_MAX},    // 32-bit aspects are equal
  };
  for (const auto& c : pan_scans) {
    int width = c.width;
    EXPECT_EQ(PanScanWidth(width, c.height, c.strength, c.screen_width, c.screen_height), c.changed)
        << c.width << "x" << c.height;
    EXPECT_EQ(width, c.new_width) << c.width << "x" << c.height;
  }

  // These are results before any rounding to drawable widths, which is why 9 may stay as a width.
  // For 9x5 on 1024x768 the height is 6.75 rows, cut to 6, which is even and not below 5. For 2x1
  // on 1920x1080 it is 1.125, cut to 1 and then to 0, so the picture stays as it is.
  const struct {
    int width, height, screen_width, screen_height;
    bool changed;
    int new_width, new_height;
  } expands[] = {
      {1, INT_MAX, 1024, 768, false, 1, INT_MAX},  // the width would not fit an int
      {INT_MAX, 1, 768, 1024, false, INT_MAX, 1},  // nor would the height
      {INT_MAX, 1, 1024, 768, true, INT_MAX, 1610612686},
      {720, 576, INT_MAX, 1, false, 720, 576},
      {720, 576, 1, INT_MAX, false, 720, 576},  // 720 / 4.7e-10 does not fit: unchanged
      {720, 0, 1024, 768, false, 720, 0},
      {-1, 576, 1024, 768, false, -1, 576},
      {720, 576, 0, 0, false, 720, 576},
      // The even height never falls below the picture's: none would be 0 or 2 here.
      {2, 1, 1920, 1080, false, 2, 1},
      {6, 3, 1920, 1080, false, 6, 3},
      {9, 5, 1024, 768, true, 9, 6},
      {8, 5, 1024, 768, false, 8, 5},  // 5.9999997 rows: 4 would cut the picture
  };
  for (const auto& c : expands) {
    int width = c.width;
    int height = c.height;
    EXPECT_EQ(ExpandGeometry(width, height, c.screen_width, c.screen_height), c.changed)
        << c.width << "x" << c.height << " on " << c.screen_width << "x" << c.screen_height;
    // Both sides are compared even when no change is expected, so a call that gives up after
    // altering one of them fails.
    EXPECT_EQ(width, c.new_width) << c.width << "x" << c.height;
    EXPECT_EQ(height, c.new_height) << c.width << "x" << c.height;
  }
}

TEST(BuildCommandLineTest, EdgeCases) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they receive the
    // whole Fixture and can set the context and the archive's answer as well as the options.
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
         // Tab 2 takes the device from the last folder instead of the drive. A second name, as in
         // the row above, takes the place of either.
         f.context.media_tab = 2;
         f.options.last_dvd_folder = "/media/My DVD";
       },
       "dvd://1", "", "dvd://1 -dvd-device \"/media/My DVD\""},
      {"dvd drive from the drive tab", [](Fixture& f) { f.options.dvd_drive = "/dev/sr0"; },
       "dvd://1", "", "dvd://1 -dvd-device /dev/sr0"},
      {"a device path keeps its letter case",
       [](Fixture& f) { f.options.dvd_drive = "/dev/disk/by-label/MyDVD"; }, "dvd://1", "",
       "dvd://1 -dvd-device /dev/disk/by-label/MyDVD"},
      {"a drive letter is written in lower case",
       [](Fixture& f) {
         // Lower case goes with the Windows path style; the POSIX row before this keeps MyDVD as
         // written, since such paths depend on letter case.
         f.context.path_style = PathStyle::kWindows;
         f.options.dvd_drive = "E:";
       },
       "dvd://1", "", "dvd://1 -dvd-device e:"},
      {"a dvd folder ending in a backslash",
       [](Fixture& f) {
         f.context.path_style = PathStyle::kWindows;
         f.context.media_tab = 2;
         // The space forces quotes, and a single backslash in front of the closing quote would
         // escape it. It is therefore doubled, and splitting the text gives the one backslash
         // back.
         f.options.last_dvd_folder = "C:\\My DVD\\";
       },
       "dvd://1", "", "dvd://1 -dvd-device \"C:\\My DVD\\\\\""},
      {"a font that names the device option",
       [](Fixture& f) {
         // A plain text search for -dvd-device would find it in this font name and take the device
         // as given already. The option must still be written for the drive.
         f.options.font = "/f/-dvd-device.ttf";
         f.options.dvd_drive = "/dev/sr0";
       },
       "dvd://1", "", "dvd://1 -font \"/f/-dvd-device.ttf\" -dvd-device /dev/sr0"},
      {"names that begin with a dash", [](Fixture& f) { f.options.font = "-f.ttf"; }, "-fs.avi",
       "-x.srt", "./-fs.avi -sub ./-x.srt -font \"./-f.ttf\""},
      {"a dash name in the Windows style",
       [](Fixture& f) { f.context.path_style = PathStyle::kWindows; }, "-a b.avi", "",
       "\".\\-a b.avi\""},
      {"a tab in a name", [](Fixture& f) { f.options.fullscreen = true; }, "/m/a\t-fs\tb.avi", "",
       "\"/m/a\t-fs\tb.avi\" -fs"},
      {"no cache without a size",
       [](Fixture& f) {
         f.options.cache = f.options.dont_cache_harddisk = true;
         // The cache is on and the media is a stream, so only the empty size keeps -cache out; the
         // name without a value would swallow -aspect.
         f.options.cache_size = "";
         f.options.movie_aspect = "4:3";
       },
       "http://h/s", "", "http://h/s -aspect 4:3"},
      {"no drive chosen", [](Fixture&) {}, "dvd://1", "", "dvd://1"},
      {"device in the parameters",
       [](Fixture& f) {
         // A device in the user's own parameters wins, and the chosen drive is not added as a
         // second one.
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
         // The user's list is cut out of the parameters and joined with the builder's filters in
         // one -af at the end, with the user's part first. The cut leaves two spaces before -fs.
         f.options.parameters = "-af x -fs";
         f.options.emulate_subwoofer = true;
       },
       "/m/a.avi", "", "/m/a.avi  -fs -af x,sub"},
      {"mixing alone moves the user's list",
       [](Fixture& f) {
         f.options.parameters = "-af  x";
         // This setting puts no filter of its own in the chain, yet it is enough to have the
         // user's -af taken out and written again, which also reduces the two spaces inside it to
         // one.
         f.options.custom_ac3_mixing = true;
       },
       "/m/a.avi", "", "/m/a.avi  -af x"},
      {"mixing alone writes nothing", [](Fixture& f) { f.options.custom_ac3_mixing = true; },
       "/m/a.avi", "", "/m/a.avi"},
      {"equalizer and subwoofer",
       [](Fixture& f) {
         f.options.eq = f.options.emulate_subwoofer = true;
         // Band values are tenths with the sign turned round, so -15 is written as 1.5. The bands
         // left at 0 are written too, because the equalizer takes its values by position.
         f.options.eq_bands[0] = -15;
       },
       "/m/a.avi", "", "/m/a.avi -af equalizer=1.5:0:0:0:0:0:0:0:0:0,sub"},
      {"a path that holds -vf keeps it", [](Fixture& f) { f.options.post_processing = true; },
       "/m/my-vfx.avi", "/s/x -vf y.srt", "/m/my-vfx.avi -sub \"/s/x -vf y.srt\" -vf pp -autoq 10"},
      {"only a word of its own is an option",
       [](Fixture& f) {
         // -vfx begins with the same letters as -vf but must stay where it is with its value; only
         // -vf scale is taken out and joined with eq.
         f.options.parameters = "-vfx 1 -vf scale";
         f.options.graphic_eq = true;
       },
       "/m/a.avi", "", "/m/a.avi -vfx 1  -vf scale,eq"},
      {"an option name at the end takes no value from the next piece",
       [](Fixture& f) {
         // The search for a value ends with the parameters. If it went on, -fs from the fullscreen
         // setting would be taken as the filter list. The bare -vf is dropped and a new one is
         // written for eq.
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
         // The value is stored in tenths: 30 is written as 3 and, in the next case, 25 as 2.5.
         f.options.extra_stereo_val = 30;
       },
       "/a", "", "/a -aop \"list=extrastereo:mul=3\""},
      {"normalize and extra stereo",
       [](Fixture& f) {
         f.options.normalize = f.options.extra_stereo = true;
         // volnorm is named in the list but has no value of its own, so only mul follows.
         f.options.extra_stereo_val = 25;
       },
       "/a", "", "/a -aop \"list=volnorm,extrastereo:mul=2.5\""},
      {"all three plug-ins at zero",
       [](Fixture& f) {
         f.options.custom_volume = f.options.normalize = f.options.extra_stereo = true;
         // Zero is a real value here and not a sign of an unset one, so volume=0 and mul=0 are
         // written. The values come after the whole list of plug-in names, in the order of the
         // names.
         f.options.volume = f.options.extra_stereo_val = 0;
       },
       "/a", "", "/a -aop \"list=volume,volnorm,extrastereo:volume=0:mul=0\""},
      {"post-processing only", [](Fixture& f) { f.options.post_processing = true; }, "/a", "",
       "/a -vf pp -autoq 10"},
      {"no loop in a playlist run",
       [](Fixture& f) {
         f.options.loop = true;
         // The same loop setting gives -loop 0 outside a playlist run, as the next case shows.
         f.context.playlist_mode = true;
       },
       "/a", "", "/a"},
      {"loop", [](Fixture& f) { f.options.loop = true; }, "/a", "", "/a -loop 0"},
      {"channels without a selection",
       [](Fixture& f) {
         f.options.set_channels = true;
         // The switch alone decides whether -channels is written; a value of 0 does not suppress
         // it.
         f.options.channels = 0;
       },
       "/a", "", "/a -channels 0"},
      {"font alone", [](Fixture& f) { f.options.font = "arial.ttf"; }, "/a", "",
       "/a -font \"arial.ttf\""},
      {"font and code page",
       [](Fixture& f) {
         f.options.font = "arial.ttf";
         // The font is quoted even without a space in it, while the code page gets quotes only
         // when it needs them.
         f.options.sub_cp = "latin2";
       },
       "/a", "", "/a -font \"arial.ttf\" -subcp latin2"},
      // The player draws its own default font with the code page the settings show.
      {"code page without font", [](Fixture& f) { f.options.sub_cp = "latin2"; }, "/a", "",
       "/a -subcp latin2"},
      {"the default code page", [](Fixture& f) { f.options.sub_cp = Options().sub_cp; }, "/a",
       "/m/a.srt", "/a -sub /m/a.srt -subcp enca:hu:latin2"},
      {"code page before the font sizes",
       [](Fixture& f) {
         f.options.sub_cp = "utf-8";
         // The options are set in a different order from the text to show that the builder fixes
         // the order: window options, then the code page, then the font sizes.
         f.options.on_top = f.options.subfont_outline = true;
         f.options.subfont_outline_value = 2;
       },
       "/a", "", "/a -ontop -subcp utf-8 -subfont-outline 2"},
      {"font scale and blur",
       [](Fixture& f) {
         f.options.set_font_scale = f.options.subfont_blur = f.options.on_top = true;
         // This is a position and not the scale itself: 8 is written as 2.6. The blur value below
         // is written unchanged.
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
      {"without the hard disk exception every media gets the cache",
       [](Fixture& f) { f.options.cache = true; }, "/m/a.avi", "", "/m/a.avi -cache 1024"},
      {"no cache option when the cache is off",
       [](Fixture& f) { f.options.dont_cache_harddisk = true; }, "http://h/s", "", "http://h/s"},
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
    // A new Fixture for each row keeps one row's settings out of the next.
    Fixture f;
    c.set(f);
    EXPECT_EQ(f.Text(c.media, c.second), c.text) << c.name;
  }
}

TEST(BuildCommandLineTest, RefusesZeroBytesAndNamesTheValue) {
  // The length is needed: built from the literal alone, the string would end at the zero byte and
  // hold just x.
  const std::string zero("x\0y", 3);
  const struct {
    const char* name;
    void (*set)(Fixture&, const std::string&);
    // Selects a DVD title as the media, for values such as the device and the languages that a
    // plain file would leave unused. An unused value is never placed, so its zero byte would go
    // unnoticed.
    bool dvd;
    const char* named;
  } cases[] = {
      {"media", [](Fixture&, const std::string&) {}, false, "media name"},
      {"subtitle", [](Fixture&, const std::string&) {}, false, "subtitle name"},
      {"zip member", [](Fixture& f, const std::string& v) { f.zip.path = "/run/" + v; }, false,
       "subtitle name"},
      {"font", [](Fixture& f, const std::string& v) { f.options.font = v; }, false, "font"},
      {"code page", [](Fixture& f, const std::string& v) { f.options.sub_cp = v; }, false,
       "subtitle code page"},
      {"dvd device", [](Fixture&, const std::string&) {}, true, "DVD device"},
      {"dvd drive", [](Fixture& f, const std::string& v) { f.options.dvd_drive = v; }, true,
       "DVD device"},
      {"audio language", [](Fixture& f, const std::string& v) { f.options.alang = v; }, true,
       "audio language"},
      {"cache size",
       [](Fixture& f, const std::string& v) {
         // Both switches go with a DVD title, which is on no fixed disk, so the size is really
         // used.
         f.options.cache = f.options.dont_cache_harddisk = true;
         f.options.cache_size = v;
       },
       true, "cache size"},
      {"aspect", [](Fixture& f, const std::string& v) { f.options.movie_aspect = v; }, false,
       "movie aspect"},
      {"parameters", [](Fixture& f, const std::string& v) { f.options.parameters = v; }, false,
       "extra parameters"},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.set(f, zero);
    const std::string name = c.name;
    // Media, subtitle and DVD device are arguments of the build and not options, so their bad
    // values are put in here by the case's name. The archive case needs a second name ending in
    // .zip to reach f.zip.path.
    const std::string media = name == "media" ? "/m/" + zero : c.dvd ? "dvd://1" : "/m/a.avi";
    const std::string second = name == "subtitle"     ? zero
                               : name == "zip member" ? "/m/s.zip"
                               : name == "dvd device" ? "/dev/" + zero
                                                      : "";
    const CommandLineResult result = f.Build(media, second);
    // A refused value must leave no partial command line that a caller could run.
    EXPECT_EQ(result.text, "") << c.name;
    EXPECT_THAT(result.error, ::testing::HasSubstr("The " + std::string(c.named) + " contains"))
        << c.name;
    // The message shows the zero byte as a backslash and the digit 0, so the name stays readable
    // and is not cut short there.
    EXPECT_THAT(result.error, ::testing::HasSubstr("x\\0y")) << c.name;
  }
  Fixture proxy;
  // The proxy is tested apart from the table because it is used only for a stream address.
  proxy.options.http_proxy = zero;
  EXPECT_THAT(proxy.Build("http://h/s").error, ::testing::HasSubstr("HTTP proxy"));

  Fixture broken_zip;
  // The archive reader's own message is passed on word for word, and nothing is built, rather than
  // playing the film without its subtitle.
  broken_zip.zip.error = "Cannot open the archive /m/s.zip.";
  const CommandLineResult result = broken_zip.Build("/m/a.avi", "/m/s.zip");
  EXPECT_EQ(result.error, "Cannot open the archive /m/s.zip.");
  EXPECT_EQ(result.text, "");
}

// Names made of the pieces that the argument rules, the player or the builder treat
// specially; now and then one with a zero byte, which no argument can carry.
std::string RandomName(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      " ",  "\t",   "\"",       "\\", "\\\\", "\\\"", "\"\"", "-",           "-fs",   "\n",
      "\r", "\xff", "\xc3\xa9", "a",  "Q",    "/",    ".",    "-dvd-device", "-vf x", ","};
  std::string name = random() % 4 == 0 ? "-" : "";
  // One to eight pieces, so the name is never empty. The zero byte below relies on that, since its
  // position is taken modulo the length.
  for (int count = 1 + static_cast<int>(random() % 8); count > 0; --count) {
    name += kPieces[random() % kPieces.size()];
  }
  if (random() % 50 == 0) name.insert(random() % name.size(), 1, '\0');
  return name;
}

TEST(BuildCommandLineTest, EveryValueBecomesExactlyOneArgument) {
  // A fixed seed gives the same names in each run, so a failure can be repeated. Adding or moving
  // a call to random changes the cases that follow it.
  std::mt19937 random(20261215);
  // Leaves a value empty about a third of the time, which stands for an unset option and must
  // produce no argument.
  const auto maybe = [&random]() { return random() % 3 == 0 ? std::string() : RandomName(random); };
  for (int run = 0; run < 5000; ++run) {
    Fixture f;
    f.context.path_style = random() % 2 == 0 ? PathStyle::kPosix : PathStyle::kWindows;
    f.context.media_tab = 1 + static_cast<int>(random() % 2);
    Options& o = f.options;
    o.font = maybe();
    o.sub_cp = maybe();
    // Both switches are on and the disk check below answers false, so whether -cache appears
    // depends only on the size being empty.
    o.cache = o.dont_cache_harddisk = true;
    o.cache_size = maybe();
    o.movie_aspect = maybe();
    std::string media;
    std::string second;
    const int kind = static_cast<int>(random() % 4);
    if (kind == 0) {  // a file and perhaps its subtitle
      media = RandomName(random);
      second = maybe();
      // Keeps this kind away from the archive reader: the added x changes the extension, so the
      // name is used as the subtitle itself.
      if (AsciiUpper(FileExtension(second, f.context.path_style)) == ".ZIP") second += "x";
    } else if (kind == 1) {  // a subtitle from an archive
      media = RandomName(random);
      second = RandomName(random) + ".zip";
      // An empty path is an archive without a subtitle, for which no -sub is expected.
      f.zip.path = maybe();
    } else if (kind == 2) {  // a stream through a proxy
      media = "http://" + RandomName(random);
      o.http_proxy = RandomName(random);
    } else {  // a DVD title from a row, a drive or a folder
      media = "dvd://1";
      second = maybe();
      o.dvd_drive = maybe();
      o.last_dvd_folder = maybe();
      o.alang = maybe();
      o.slang = maybe();
    }
    const CommandLineServices services{[](const std::string&) { return false; },
                                       [](const std::string&) { return MediaProbeResult{}; },
                                       [&f](const std::string&) { return f.zip; }};
    const CommandLineResult result = BuildCommandLine(media, second, o, f.context, services);

    // What the player must receive: each value whole, a name that begins with "-" led by
    // the current folder.
    const std::string here = f.context.path_style == PathStyle::kWindows ? ".\\" : "./";
    // Without the leading folder the player would read a name such as -fs as an option.
    const auto path = [&here](const std::string& name) {
      return name.starts_with('-') ? here + name : name;
    };
    // The archive's name is not placed, but it must reach the archive reader whole.
    std::vector<std::string> placed{kind == 1 ? second : ""};
    std::vector<std::string> expected;
    // Records a value twice: in expected as the player must see it, and in placed as it was given,
    // for the zero byte check. The calls below must follow the builder's order, because the lists
    // are compared item by item. A null option is for the media, which has no option name.
    const auto add = [&](const char* option, const std::string& value, bool is_path) {
      if (option != nullptr) expected.emplace_back(option);
      expected.push_back(is_path ? path(value) : value);
      placed.push_back(value);
    };
    const std::string played = kind == 2 ? "http_proxy://" + o.http_proxy + "/" + media : media;
    add(nullptr, played, true);
    if (kind == 0 && !second.empty()) add("-sub", second, true);
    if (kind == 1 && !f.zip.path.empty()) add("-sub", f.zip.path, true);
    if (kind == 3 && !second.empty()) add("-dvd-device", second, true);
    if (!o.font.empty()) add("-font", o.font, true);
    if (!o.sub_cp.empty()) add("-subcp", o.sub_cp, false);
    if (kind == 3) {
      // Mirrors the builder's choice of device: the folder on tab 2, otherwise the drive, in lower
      // case only for a drive in the Windows style. It comes after the font and the code page,
      // while a device from the row comes before them.
      std::string device = f.context.media_tab == 2 ? o.last_dvd_folder : o.dvd_drive;
      if (f.context.media_tab == 1 && f.context.path_style == PathStyle::kWindows) {
        device = AsciiLower(device);
      }
      if (second.empty() && !device.empty()) add("-dvd-device", device, true);
      if (!o.alang.empty()) add("-alang", o.alang, false);
      if (!o.slang.empty()) add("-slang", o.slang, false);
    }
    if (!o.cache_size.empty()) add("-cache", o.cache_size, false);
    if (!o.movie_aspect.empty()) add("-aspect", o.movie_aspect, false);

    // Looks only at values that were placed. A zero byte in an unused one, such as the drive when
    // the folder tab is chosen, must not stop the build.
    const bool has_zero = std::any_of(placed.begin(), placed.end(), [](const std::string& v) {
      return v.find('\0') != std::string::npos;
    });
    if (has_zero) {
      EXPECT_EQ(result.text, "");
      EXPECT_THAT(result.error, ::testing::HasSubstr("contains a zero byte"));
    } else {
      EXPECT_EQ(result.error, "");
      // Compares arguments and not text, so quoting may change freely as long as each value comes
      // back whole and in its place.
      EXPECT_EQ(SplitArguments(result.text), expected) << result.text;
    }
    if (HasFailure()) break;  // one failing case says it all
  }
}

TEST(ProbeArgumentsTest, TheMediaStaysOneArgument) {
  std::mt19937 random(1215);
  for (int run = 0; run < 2000; ++run) {
    const std::string media = RandomName(random);
    // Names with a zero byte are skipped, as they cannot be carried in an argument.
    if (media.find('\0') != std::string::npos) continue;
    // ProbeArguments receives no path style, so the delimiter is that of the platform the test
    // runs on: with a slash, -fs becomes ./-fs.
    const std::string player_path =
        media.starts_with('-') ? std::string(".") + PathDelimiter() + media : media;
    EXPECT_THAT(SplitArguments(ProbeArguments(media)),
                ::testing::ElementsAre("-frames", "0", "-vo", "null", "-ao", "null", "-identify",
                                       player_path))
        << media;
    if (HasFailure()) break;
  }
}

TEST(ExtractOptionTest, CutsTheNameAndItsValue) {
  std::string text = "/m/a.avi -fs -vf   scale=1:2 -idx";
  // Position 9 is the start of -fs, just after the media name and its space. The search is limited
  // to this range so that names outside it are left alone.
  TextRange range{9, text.size()};
  EXPECT_EQ(ExtractOption(text, "-vf", range), "scale=1:2");
  EXPECT_EQ(text, "/m/a.avi -fs  -idx");
  // The end moves with the cut: 15 characters go, from -vf to the end of its value, and 33 becomes
  // 18. A stale end would lie beyond the text in the next call.
  EXPECT_EQ(range.end, text.size());
  // An option that is not there gives an empty value and leaves the text as it was.
  EXPECT_EQ(ExtractOption(text, "-vf", range), "");
  EXPECT_EQ(text, "/m/a.avi -fs  -idx");

  std::string outside = "/m/-vf x.avi -fs";
  // The range starts at -fs, so the -vf at position 3, which is part of the media's path, is not
  // touched.
  TextRange parameters{13, outside.size()};
  EXPECT_EQ(ExtractOption(outside, "-vf", parameters), "");
  EXPECT_EQ(outside, "/m/-vf x.avi -fs");
}

}  // namespace
}  // namespace orv
