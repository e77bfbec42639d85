// The argument text of one playback: the media, its subtitle or DVD device, the user's extra
// parameters and the options, in a fixed order with fixed spacing and quoting. A pure
// function of its inputs; the file system and the player are reached through services.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Options.h"
#include "util/PathRules.h"

namespace orv {

struct MediaProbeResult {
  bool success = false;            // false only when the player could not be started
  std::vector<std::string> lines;  // the "ID_name=value" lines, in order
};

struct ZipSubtitleResult {
  std::string path;   // the unpacked subtitle; empty when the archive holds none
  std::string error;  // why the archive could not be read; empty on success
};

struct CommandLineServices {
  std::function<bool(const std::string& path)> is_local_disk;
  std::function<MediaProbeResult(const std::string& media)> probe_media;
  std::function<ZipSubtitleResult(const std::string& archive)> extract_zip_subtitle;
};

struct CommandLineContext {
  bool playlist_mode = false;  // the playlist is being played row by row
  int media_tab = 0;           // 0 media file, 1 DVD, 2 DVD folder
  int screen_width = 0;        // the primary screen, in pixels
  int screen_height = 0;
  PathStyle path_style = kNativePathStyle;
};

struct CommandLineResult {
  std::string text;   // without the program name and without a leading blank
  std::string error;  // when not empty, nothing may be started
};

// `second` is the subtitle, or for "dvd://" media the DVD device (empty from the DVD tabs).
CommandLineResult BuildCommandLine(const std::string& media, const std::string& second,
                                   const Options& options, const CommandLineContext& context,
                                   const CommandLineServices& services);

// Where the user's extra parameters stand inside the command line.
struct TextRange {
  size_t begin = 0;
  size_t end = 0;
};

// Cuts "name value" out of the range when `name` stands there as a word of its own, and
// returns the value: after the name one separator is skipped, then any blanks; the value
// runs to the next blank or the end of the range. The blank before the name and the one
// after the value stay. The range shrinks by what was cut. Empty when the name is absent.
std::string ExtractOption(std::string& text, std::string_view name, TextRange& range);

// A path as one player argument (see QuotePath); a name that begins with "-" is led by
// "./" (".\\" on Windows) so that the player cannot take it for an option.
std::string PlayerPathArgument(std::string_view path, PathStyle style = kNativePathStyle);

// Whether BuildCommandLine unpacks `second` as a ZIP archive of subtitles for `media`.
bool IsZipSubtitle(std::string_view media, std::string_view second, PathStyle style);

// Pan-scan: narrows `width` toward the screen's aspect by `strength` percent (0..100).
// The geometry functions change nothing for sizes that are not a picture's (a negative side,
// no height, no screen) or when the result would not fit an int.
bool PanScanWidth(int& width, int height, int strength, int screen_width, int screen_height);
// Expand: widens or heightens the picture to the screen's aspect (black bands).
bool ExpandGeometry(int& width, int& height, int screen_width, int screen_height);

// The player's own x11 video output overruns its picture buffer (and the player crashes)
// when it draws a planar picture at its own size whose width is not a whole number of
// 16-pixel steps; the widths that crop and expand give it are therefore such widths.
inline constexpr int kDrawableWidthStep = 16;
bool IsDrawableWidth(int width);
// The drawable width nearest to `width` and not below `at_least` (a tie rounds down).
int NearestDrawableWidth(int width, int at_least);

// PanScanWidth with the crop's width the nearest drawable one below the picture's; no change
// when that would crop nothing.
bool DrawablePanScanWidth(int& width, int height, int strength, int screen_width,
                          int screen_height);
// ExpandGeometry with a drawable width: a widened picture gets the nearest drawable width
// that still holds it; a heightened one whose width is not drawable is widened to the next
// drawable width and heightened to the screen's aspect of that.
bool DrawableExpandGeometry(int& width, int& height, int screen_width, int screen_height);

// The video filters for pan-scan (strength 0 is off) and expand of a width x height picture:
// "expand=W:H," then "crop=W,", each only when it changes the picture.
std::string GeometryFilterChain(int width, int height, int pan_scan, bool expand, int screen_width,
                                int screen_height);

}  // namespace orv
