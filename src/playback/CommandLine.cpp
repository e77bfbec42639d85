#include "CommandLine.h"

#include <cmath>

#include "Text.h"
#include "Utils.h"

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

std::string QuoteRefused(std::string_view what, std::string_view text) {
  return "The " + std::string(what) + " name contains a double quote, which cannot be passed " +
         "to the player safely:\n" + std::string(text);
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
  if (!probed_width || !probed_height || *probed_height == 0 || context.screen_height <= 0) {
    return {};
  }
  int width = *probed_width;
  int height = *probed_height;
  std::string crop;
  if (o.pan_scan &&
      PanScanWidth(width, height, o.pan_scan_value, context.screen_width, context.screen_height)) {
    crop = "crop=" + std::to_string(width) + ",";
  }
  std::string chain;
  if (o.expand && ExpandGeometry(width, height, context.screen_width, context.screen_height)) {
    chain += "expand=" + std::to_string(width) + ":" + std::to_string(height) + ",";
  }
  return chain + crop;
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
  if (strength == 0) return false;
  const float screen = Aspect(screen_width, screen_height);
  if (screen >= Aspect(width, height)) return false;
  const int target = static_cast<int>(std::ceil(height * static_cast<double>(screen)));
  width -= (width - target) * strength / 100;
  return true;
}

bool ExpandGeometry(int& width, int& height, int screen_width, int screen_height) {
  const float screen = Aspect(screen_width, screen_height);
  const float movie = Aspect(width, height);
  if (screen == movie) return false;
  if (screen > movie) {
    width = static_cast<int>(std::ceil(height * static_cast<double>(screen)));
  } else {
    height = static_cast<int>(std::floor(width / static_cast<double>(screen)));
    if (height % 2 != 0) --height;
  }
  return true;
}

CommandLineResult BuildCommandLine(const std::string& media_text, const std::string& second,
                                   const Options& o, const CommandLineContext& context,
                                   const CommandLineServices& services) {
  // A stream goes through the proxy.
  std::string media = media_text;
  if (IsUrl(media) && !o.http_proxy.empty()) {
    media = "http_proxy://" + o.http_proxy + "/" + media;
  }
  // A double quote in a name would end the quoted path and let the rest become options.
  if (media.find('"') != std::string::npos) return {{}, QuoteRefused("media", media)};
  if (second.find('"') != std::string::npos) {
    return {{}, QuoteRefused(IsDvdMedia(media) ? "DVD device" : "subtitle", second)};
  }

  // The media and its subtitle or DVD device.
  std::string cmd = QuotePath(media);
  if (!second.empty()) {
    if (IsDvdMedia(media)) {
      cmd += " -dvd-device " + QuotePath(second);
    } else if (AsciiUpper(FileExtension(second, context.path_style)) == ".ZIP") {
      const ZipSubtitleResult unpacked = services.extract_zip_subtitle(second);
      if (!unpacked.error.empty()) return {{}, unpacked.error};
      if (unpacked.path.find('"') != std::string::npos) {
        return {{}, QuoteRefused("subtitle", unpacked.path)};
      }
      // An archive without a subtitle adds nothing, rather than a -sub without a file.
      if (!unpacked.path.empty()) cmd += " -sub " + QuotePath(unpacked.path);
    } else {
      cmd += " -sub " + QuotePath(second);
    }
  }

  // The extra parameters, verbatim; only they are searched for -af and -vf.
  TextRange parameters{cmd.size(), cmd.size()};
  if (!o.parameters.empty()) {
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
    cmd += " -font \"" + o.font + "\"";
    if (!o.sub_cp.empty()) cmd += " -subcp " + o.sub_cp;
  }
  if (o.set_font_scale)
    cmd += " -subfont-text-scale " + FormatFloat(GetFontScale(o.font_scale_position));
  if (o.subfont_outline) cmd += " -subfont-outline " + FormatFloat(o.subfont_outline_value);
  if (o.subfont_blur) cmd += " -subfont-blur " + FormatFloat(o.subfont_blur_value);

  // DVD device and languages.
  if (IsDvdMedia(media)) {
    if (AsciiLower(cmd).find("-dvd-device") == std::string::npos) {
      const bool from_folder = context.media_tab == 2;
      const std::string device = from_folder ? o.last_dvd_folder : o.dvd_drive;
      if (device.find('"') != std::string::npos) return {{}, QuoteRefused("DVD device", device)};
      // Without a drive or folder the player's own default device is used.
      if (!device.empty()) {
        cmd += " -dvd-device " + (from_folder ? QuotePath(device) : AsciiLower(device));
      }
    }
    if (!o.alang.empty()) cmd += " -alang " + o.alang;
    if (!o.slang.empty()) cmd += " -slang " + o.slang;
  }

  // Cache, only for media that are not on a local disk.
  if (o.cache && o.dont_cache_harddisk && !services.is_local_disk(media)) {
    cmd += " -cache " + o.cache_size;
  }

  if (!o.movie_aspect.empty()) cmd += " -aspect " + o.movie_aspect;
  return {cmd, {}};
}

}  // namespace orv
