#include "playback/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

// Aspects are rounded to 32 bits after the division, as the geometry rules require;
// products and quotients with them are computed in double precision.
float Aspect(int width, int height) {
  return static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
}

void RemoveTrailingComma(std::string& chain) {
  if (!chain.empty() && chain.back() == ',') chain.pop_back();
}

// A zero byte ends an argument on its way into the player, so a value holding one would
// reach it cut short.
std::string ZeroByteRefused(std::string_view what, std::string_view text) {
  std::string shown(text);
  ReplaceAll(shown, std::string_view("\0", 1), "\\0");
  return "The " + std::string(what) + " contains a zero byte, which cannot be passed to the " +
         "player:\n" + shown;
}

// The player reads an argument that begins with "-" as an option, so such a name, which is
// always relative, is led by the current folder.
std::string NotAnOption(std::string_view path, PathStyle style) {
  if (!path.starts_with('-')) return std::string(path);
  return std::string(".") + PathDelimiter(style) + std::string(path);
}

bool HasZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Video sides beyond this come from a damaged file or a misread, not from a picture.
constexpr int kMaxVideoSide = 65536;

bool FitsInt(double value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The first value of an ID_ name (case-insensitive), when it is a whole number.
std::optional<int> IdentifyValue(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos && EqualsIgnoringCase(line.substr(0, equals), name)) {
      return ParseInteger(line.substr(equals + 1));
    }
  }
  return std::nullopt;
}

// Volume, normalisation and extra stereo as one audio plug-in list.
std::string AudioPlugins(const Options& o) {
  if (!o.custom_volume && !o.normalize && !o.extra_stereo) return {};
  std::string piece = " -aop \"list=";
  if (o.custom_volume) piece += "volume,";
  if (o.normalize) piece += "volnorm,";
  if (o.extra_stereo) piece += "extrastereo";
  RemoveTrailingComma(piece);
  if (o.custom_volume) piece += ":volume=" + std::to_string(o.volume);
  if (o.extra_stereo) piece += ":mul=" + FormatFloat(o.extra_stereo_val * 0.1);
  return piece + "\"";
}

// The expand and crop filters from the probed picture size.
std::string GeometryFilters(const std::string& media, const Options& o,
                            const CommandLineContext& context,
                            const CommandLineServices& services) {
  const MediaProbeResult probe = services.probe_media(media);
  if (!probe.success) return {};
  const std::optional<int> probed_width = IdentifyValue(probe.lines, "ID_VIDEO_WIDTH");
  const std::optional<int> probed_height = IdentifyValue(probe.lines, "ID_VIDEO_HEIGHT");
  // A width of 0 still widens to the screen's aspect; a missing height gives no geometry.
  if (!probed_width || !probed_height || *probed_width < 0 || *probed_width > kMaxVideoSide ||
      *probed_height <= 0 || *probed_height > kMaxVideoSide || context.screen_width <= 0 ||
      context.screen_height <= 0) {
    return {};
  }
  return GeometryFilterChain(*probed_width, *probed_height, o.pan_scan ? o.pan_scan_value : 0,
                             o.expand, context.screen_width, context.screen_height);
}

}  // namespace

std::string ExtractOption(std::string& text, std::string_view name, TextRange& range) {
  const auto is_blank_at = [&](size_t at) { return at >= range.end || text[at] == ' '; };
  size_t at = range.begin;
  for (;; ++at) {
    at = text.find(name, at);
    if (at == std::string::npos || at + name.size() > range.end) return {};
    if ((at == range.begin || text[at - 1] == ' ') && is_blank_at(at + name.size())) break;
  }
  size_t value_begin = std::min(at + name.size() + 1, range.end);
  while (value_begin < range.end && text[value_begin] == ' ') ++value_begin;
  size_t value_end = value_begin;
  while (value_end < range.end && text[value_end] != ' ') ++value_end;
  std::string value = text.substr(value_begin, value_end - value_begin);
  text.erase(at, value_end - at);
  range.end -= value_end - at;
  return value;
}

bool PanScanWidth(int& width, int height, int strength, int screen_width, int screen_height) {
  if (strength <= 0 || width <= 0 || height <= 0 || screen_width <= 0 || screen_height <= 0) {
    return false;
  }
  const float screen = Aspect(screen_width, screen_height);
  if (screen >= Aspect(width, height)) return false;
  const double target = std::ceil(height * static_cast<double>(screen));
  if (!FitsInt(target)) return false;
  // The narrowed width lies between the width and the target, so it fits where they do.
  const int64_t cut = (int64_t{width} - static_cast<int64_t>(target)) * std::min(strength, 100);
  width = static_cast<int>(width - cut / 100);
  return true;
}

bool ExpandGeometry(int& width, int& height, int screen_width, int screen_height) {
  if (width < 0 || height <= 0 || screen_width <= 0 || screen_height <= 0) return false;
  const float screen = Aspect(screen_width, screen_height);
  const float movie = Aspect(width, height);
  if (screen == movie) return false;
  if (screen > movie) {
    const double widened = std::ceil(height * static_cast<double>(screen));
    if (!FitsInt(widened)) return false;
    width = static_cast<int>(widened);
  } else {
    const double heightened = std::floor(width / static_cast<double>(screen));
    if (!FitsInt(heightened)) return false;
    int even = static_cast<int>(heightened);
    if (even % 2 != 0) --even;
    // A picture less than a row wider than the screen's aspect (or one whose 32-bit aspect
    // only rounds above it) would get a band height below its own, down to 0: it needs none.
    if (even < height) return false;
    height = even;
  }
  return true;
}

bool IsDrawableWidth(int width) { return width > 0 && width % kDrawableWidthStep == 0; }

int NearestDrawableWidth(int width, int at_least) {
  if (IsDrawableWidth(width)) return width;
  const int down = width / kDrawableWidthStep * kDrawableWidthStep;
  const int up = down + kDrawableWidthStep;
  const int lowest = std::max(at_least, 1);
  if (down < lowest) return up;
  return width - down <= up - width ? down : up;
}

bool DrawablePanScanWidth(int& width, int height, int strength, int screen_width,
                          int screen_height) {
  const int source = width;
  int cropped = width;
  if (!PanScanWidth(cropped, height, strength, screen_width, screen_height)) return false;
  cropped = NearestDrawableWidth(cropped, kDrawableWidthStep);
  // Rounded up to the whole picture (or past it), nothing is left to crop.
  if (cropped >= source) return false;
  width = cropped;
  return true;
}

bool DrawableExpandGeometry(int& width, int& height, int screen_width, int screen_height) {
  int expanded_width = width;
  int expanded_height = height;
  if (!ExpandGeometry(expanded_width, expanded_height, screen_width, screen_height)) return false;
  if (expanded_height == height) {
    // Widened: the nearest drawable width that still holds the picture.
    expanded_width = NearestDrawableWidth(expanded_width, width);
  } else if (!IsDrawableWidth(expanded_width)) {
    // Heightened: the width grows to the next drawable one, and the height follows it.
    expanded_width = NearestDrawableWidth(expanded_width, expanded_width);
    expanded_height = height;
    int widened = expanded_width;
    if (!ExpandGeometry(widened, expanded_height, screen_width, screen_height)) {
      expanded_height = height;
    }
  }
  if (expanded_width == width && expanded_height == height) return false;
  width = expanded_width;
  height = expanded_height;
  return true;
}

std::string GeometryFilterChain(int width, int height, int pan_scan, bool expand, int screen_width,
                                int screen_height) {
  std::string crop;
  if (pan_scan > 0 && DrawablePanScanWidth(width, height, pan_scan, screen_width, screen_height)) {
    crop = "crop=" + std::to_string(width) + ",";
  }
  std::string chain;
  if (expand && DrawableExpandGeometry(width, height, screen_width, screen_height)) {
    chain += "expand=" + std::to_string(width) + ":" + std::to_string(height) + ",";
  }
  return chain + crop;
}

std::string PlayerPathArgument(std::string_view path, PathStyle style) {
  return QuotePath(NotAnOption(path, style));
}

bool IsZipSubtitle(std::string_view media, std::string_view second, PathStyle style) {
  return !second.empty() && !IsDvdMedia(media) &&
         AsciiUpper(FileExtension(second, style)) == ".ZIP";
}

CommandLineResult BuildCommandLine(const std::string& media_text, const std::string& second,
                                   const Options& o, const CommandLineContext& context,
                                   const CommandLineServices& services) {
  const PathStyle style = context.path_style;
  // A stream goes through the proxy.
  std::string media = media_text;
  if (IsUrl(media) && !o.http_proxy.empty()) {
    if (HasZeroByte(o.http_proxy)) return {{}, ZeroByteRefused("HTTP proxy", o.http_proxy)};
    media = "http_proxy://" + o.http_proxy + "/" + media;
  }
  const bool dvd = IsDvdMedia(media);
  if (HasZeroByte(media)) return {{}, ZeroByteRefused("media name", media)};
  if (HasZeroByte(second))
    return {{}, ZeroByteRefused(dvd ? "DVD device" : "subtitle name", second)};

  // Every value below becomes exactly one argument; the first one that cannot is refused.
  std::string refused;
  const auto checked = [&refused](std::string_view what,
                                  const std::string& text) -> const std::string& {
    if (refused.empty() && HasZeroByte(text)) refused = ZeroByteRefused(what, text);
    return text;
  };

  // The media and its subtitle or DVD device.
  std::string cmd = PlayerPathArgument(media, style);
  if (dvd && !second.empty()) {
    cmd += " -dvd-device " + PlayerPathArgument(second, style);
  } else if (IsZipSubtitle(media, second, style)) {
    const ZipSubtitleResult unpacked = services.extract_zip_subtitle(second);
    if (!unpacked.error.empty()) return {{}, unpacked.error};
    if (HasZeroByte(unpacked.path)) return {{}, ZeroByteRefused("subtitle name", unpacked.path)};
    // An archive without a subtitle adds nothing, rather than a -sub without a file.
    if (!unpacked.path.empty()) cmd += " -sub " + PlayerPathArgument(unpacked.path, style);
  } else if (!second.empty()) {
    cmd += " -sub " + PlayerPathArgument(second, style);
  }

  // The extra parameters, verbatim; only they are searched for -af and -vf.
  TextRange parameters{cmd.size(), cmd.size()};
  if (!o.parameters.empty()) {
    if (HasZeroByte(o.parameters)) return {{}, ZeroByteRefused("extra parameters", o.parameters)};
    cmd += " " + o.parameters;
    parameters = {parameters.begin + 1, cmd.size()};
  }

  // Simple switches.
  if (o.fullscreen) cmd += " -fs";
  if (o.idx) cmd += " -idx";
  if (o.double_buffer) cmd += " -double";
  if (o.dri) cmd += " -dr";
  if (o.loop && !context.playlist_mode) cmd += " -loop 0";

  cmd += AudioPlugins(o);

  // Audio filters, after the user's own list.
  if (o.eq || o.emulate_subwoofer || o.custom_ac3_mixing) {
    std::string chain = ExtractOption(cmd, "-af", parameters);
    if (!chain.empty()) chain += ",";
    if (o.eq) chain += "equalizer=" + GetEQSettings(o.eq_bands) + ",";
    if (o.emulate_subwoofer) chain += "sub,";
    RemoveTrailingComma(chain);
    if (!chain.empty()) cmd += " -af " + chain;
  }

  if (o.set_channels) cmd += " -channels " + std::to_string(o.channels);

  // Video filters, after the user's own list.
  if (o.graphic_eq || o.force_yuy2 || o.post_processing || o.expand || o.pan_scan) {
    std::string chain = ExtractOption(cmd, "-vf", parameters);
    if (!chain.empty()) chain += ",";
    if (o.graphic_eq) chain += "eq,";
    if (o.force_yuy2) chain += "yuy2,";
    if (o.post_processing) chain += "pp,";
    if (o.expand || o.pan_scan) chain += GeometryFilters(media, o, context, services);
    RemoveTrailingComma(chain);
    if (!chain.empty()) cmd += " -vf " + chain;
    if (o.post_processing) cmd += " -autoq 10";
  }

  // Window and subtitle font.
  if (o.on_top) cmd += " -ontop";
  if (!o.font.empty()) {
    // The font always stands in double quotes, and a name with a leading "-" stays a name.
    cmd += " -font " + QuoteArgument(NotAnOption(checked("font", o.font), style), true);
  }
  // The code page the settings show is the one the player reads subtitles in, with or
  // without a font of the user's: the player's own default font has the accents too.
  if (!o.sub_cp.empty()) cmd += " -subcp " + QuotePath(checked("subtitle code page", o.sub_cp));
  if (o.set_font_scale)
    cmd += " -subfont-text-scale " + FormatFloat(GetFontScale(o.font_scale_position));
  if (o.subfont_outline) cmd += " -subfont-outline " + FormatFloat(o.subfont_outline_value);
  if (o.subfont_blur) cmd += " -subfont-blur " + FormatFloat(o.subfont_blur_value);

  // DVD device and languages.
  if (dvd) {
    // The device came from the row or from the user's own parameters (never from a name
    // that happens to hold the word).
    const std::string typed(cmd, parameters.begin, parameters.end - parameters.begin);
    if (second.empty() && AsciiLower(typed).find("-dvd-device") == std::string::npos) {
      const bool from_folder = context.media_tab == 2;
      std::string device = from_folder ? o.last_dvd_folder : o.dvd_drive;
      // Drive letters are written in lower case; device paths keep theirs.
      if (!from_folder && style == PathStyle::kWindows) device = AsciiLower(device);
      // Without a drive or folder the player's own default device is used.
      if (!device.empty()) {
        cmd += " -dvd-device " + PlayerPathArgument(checked("DVD device", device), style);
      }
    }
    if (!o.alang.empty()) cmd += " -alang " + QuotePath(checked("audio language", o.alang));
    if (!o.slang.empty()) cmd += " -slang " + QuotePath(checked("subtitle language", o.slang));
  }

  // Cache for every media, or with "no cache for files on a hard disk" only for media that
  // are not on a local disk; without a size the player's own.
  if (o.cache && !o.cache_size.empty() &&
      (!o.dont_cache_harddisk || !services.is_local_disk(media))) {
    cmd += " -cache " + QuotePath(checked("cache size", o.cache_size));
  }

  if (!o.movie_aspect.empty()) {
    cmd += " -aspect " + QuotePath(checked("movie aspect", o.movie_aspect));
  }
  if (!refused.empty()) return {{}, refused};
  return {cmd, {}};
}

}  // namespace orv
