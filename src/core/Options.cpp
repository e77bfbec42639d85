/*
 * Describes the settings in one table and moves values between their stored text and the members
 * of Options. A row ties a section and key to a default, a type, a pointer to the member, a
 * control name, limits and sometimes a special rule. LoadOption applies the rule first and, unless
 * that settles the value, goes on by type; StoredOption makes the text to save. The constructor
 * runs every row without a stored value, so defaults pass through the same code as loaded
 * settings. Rows must be loaded in table order, because one rule reads a member that an earlier
 * row sets.
 */
#include "core/Options.h"

#include <algorithm>
#include <cfloat>

#include "util/Text.h"

namespace orv {
namespace {

using T = OptionType;
using R = OptionRule;
using O = Options;

constexpr std::string_view kDefaultFileTypes =
    ".avi;.mpg;.mpeg;.mpe;.wmv;.asf;.mov;.qt;.rm;.rmvb;.mpl";

// Load order; the second column is the position in the stored file.
const OptionSpec kOptions[] = {
    {1, 1, "Main", "Language", T::kText, "enu", &O::language},
    {2, 2, "Main", "LastFile", T::kText, "", &O::last_file},
    {3, 3, "Main", "LastSubFile", T::kText, "", &O::last_sub_file},
    {4, 4, "Main", "Parameters", T::kText, "", &O::parameters},
    {5, 5, "Main", "Fullscreen", T::kBool, "0", &O::fullscreen},
    {6, 6, "Main", "Idx", T::kBool, "0", &O::idx},
    {7, 8, "Main", "Shutdown", T::kBool, "0", &O::shutdown},
    {8, 9, "Main", "OnTop", T::kBool, "0", &O::on_top},
    {9, 10, "Main", "Loop", T::kBool, "0", &O::loop},
    {10, 11, "Main", "MovieAspect", T::kText, "", &O::movie_aspect},
    {11, 25, "Main", "FileTypes", T::kText, kDefaultFileTypes, &O::file_types},
    {12, 28, "DVD", "LastDVDFolder", T::kText, "", &O::last_dvd_folder},
    {13, 29, "DVD", "Title", T::kText, "1", &O::title},
    {14, 30, "DVD", "ALang", T::kText, "", &O::alang},
    {15, 31, "DVD", "SLang", T::kText, "", &O::slang},
    {16, 32, "Video", "Double", T::kBool, "1", &O::double_buffer, "cbDoubleBuffer"},
    {17, 33, "Video", "dri", T::kBool, "0", &O::dri, "cbDri"},
    {18, 34, "Video", "GraphicEq", T::kBool, "0", &O::graphic_eq, "cbEq2"},
    {19, 35, "Video", "ForceYUY2", T::kBool, "0", &O::force_yuy2, "cbYUY2"},
    {20, 36, "Video", "PostProcessing", T::kBool, "1", &O::post_processing, "cbPostProcessing"},
    {21, 37, "Video", "Expand", T::kBool, "0", &O::expand, "cbExpand"},
    {22, 38, "Video", "PanScan", T::kBool, "0", &O::pan_scan, "cbPanScan"},
    {23, 39, "Video", "PanScanValue", T::kInteger, "50", &O::pan_scan_value, "tbPanScan", 0, 100},
    {24, 40, "Video", "Transparency", T::kBool, "0", &O::transparency, "cbTransparency", 0, -1,
     R::kTransparency},
    {25, 41, "Audio", "CustomVolume", T::kBool, "0", &O::custom_volume},
    {26, 42, "Audio", "Volume", T::kInteger, "100", &O::volume, "", 0, 255},
    {27, 43, "Audio", "Normalize", T::kBool, "0", &O::normalize, "cbNormalize"},
    {28, 44, "Audio", "ExtraStereo", T::kBool, "0", &O::extra_stereo, "cbExtraStereo"},
    {29, 45, "Audio", "ExtraStereoVal", T::kInteger, "25", &O::extra_stereo_val, "tbExtraStereo", 0,
     50},
    {30, 46, "Audio", "SetChannels", T::kBool, "0", &O::set_channels, "cbSetChannels"},
    {31, 47, "Audio", "Channels", T::kInteger, "6", &O::channels, "comboChannels", 0, -1,
     R::kChannels},
    {32, 48, "Audio", "EmulateSubwoofer", T::kBool, "0", &O::emulate_subwoofer, "cbSubChannel"},
    {33, 49, "Audio", "EQ", T::kBool, "0", &O::eq, "cbEqualizer"},
    {34, 50, "Audio", "EQPreset", T::kText, "", &O::eq_preset},
    {35, 51, "Audio", "EQSettings", T::kText, "", {}, "", 0, -1, R::kEqSettings},
    {36, 52, "Audio", "CustomAC3Mixing", T::kBool, "0", &O::custom_ac3_mixing,
     "cbCustomChannelMapping"},
    {37, 53, "Audio", "MixerProfile", T::kText, "", &O::mixer_profile_index,
     "comboCustomChannelMapping", 0, -1, R::kMixerProfile},
    {38, 7, "Main", "DisableScrSaver", T::kBool, "1", &O::disable_scr_saver, "cbDisableScrSaver"},
    {39, 13, "Main", "AutoStartDragDrop", T::kBool, "0", &O::auto_start_drag_drop,
     "cbAutostartDragDrop"},
    {40, 14, "Main", "AutoStartCmdLine", T::kBool, "0", &O::auto_start_cmd_line, "cbAutostartCmd"},
    {41, 16, "Main", "ShowResultWindow", T::kBool, "1", &O::show_result_window, "cbShowResult"},
    {42, 17, "Main", "ShowResultOnErrorOnly", T::kBool, "1", &O::show_result_on_error_only,
     "cbResultIfUnclean"},
    {43, 15, "Main", "CapureOutput", T::kBool, "1", &O::capture_output, "cbCaptureOutput"},
    {44, 18, "Main", "MPlayerPriority", T::kInteger, "2", &O::mplayer_priority, "tbPriority", 0, 4},
    {45, 20, "Main", "OneInstanceOnly", T::kBool, "1", &O::one_instance_only, "cbOneInstance"},
    {46, 21, "Main", "DVDDrive", T::kText, "", &O::dvd_drive, "comboDVDDrive"},
    {47, 22, "Main", "Cache", T::kBool, "1", &O::cache, "cbCache"},
    {48, 23, "Main", "CacheSize", T::kText, "1024", &O::cache_size, "comboCache"},
    {49, 24, "Main", "DontCacheHarddisk", T::kBool, "1", &O::dont_cache_harddisk,
     "cbDontCacheHarddisk"},
    {50, 27, "Main", "HTTP_Proxy", T::kText, "", &O::http_proxy, "edProxy"},
    {51, 55, "Font", "FontFace", T::kText, "", &O::font_face, "comboFont"},
    {52, 54, "Font", "Font", T::kText, "", &O::font, "edFont"},
    {53, 56, "Font", "SetFontScale", T::kBool, "0", &O::set_font_scale, "cbFontScale"},
    {54, 57, "Font", "FontScale", T::kFloat, "3", &O::font_scale_position, "tbFontScale", 0,
     kFontScaleMaxPosition, R::kFontScale},
    {55, 59, "Font", "SubfontOutline", T::kBool, "0", &O::subfont_outline, "cbSubFontOutline"},
    {56, 60, "Font", "SubfontOutlineValue", T::kInteger, "2", &O::subfont_outline_value,
     "tbSubFontOutline", 0, 8},
    {57, 61, "Font", "SubfontBlur", T::kBool, "0", &O::subfont_blur, "cbSubFontBlur"},
    {58, 62, "Font", "SubfontBlurValue", T::kInteger, "2", &O::subfont_blur_value, "tbSubFontBlur",
     0, 8},
    {59, 58, "Font", "SubCp", T::kText, kDefaultSubtitleCodePage, &O::sub_cp, "comboSubCp", 0, -1,
     R::kSubtitleCp},
    {60, 19, "Main", "SettingsPage", T::kInteger, "4", &O::settings_page},
    {61, 26, "Main", "InputMedia", T::kInteger, "0", &O::input_media},
    {62, 12, "Main", "Playlist", T::kBool, "0", &O::playlist},
    // Added after the first 62; older versions ignore it, and a file without it resumes.
    {63, 63, "Main", "ResumePlayback", T::kBool, "1", &O::resume_playback, "cbResume"},
};

// `Value` must be the type of the member the row points to, or std::get throws. That type can
// differ from the row's type column: FontScale is listed as kFloat but held as an int, which works
// because its rule returns before the switch on type.
template <typename Value>
Value& Held(const OptionSpec& option, Options& options) {
  return options.*std::get<Value Options::*>(option.holder);
}

template <typename Value>
const Value& Held(const OptionSpec& option, const Options& options) {
  return options.*std::get<Value Options::*>(option.holder);
}

// Serves both integers and switches. Missing text and text that does not parse both fall back to
// the row's default, and to 0 if that is no number either.
int StoredInteger(const OptionSpec& option, const std::optional<std::string>& stored) {
  if (stored) {
    if (const std::optional<int> value = ParseInteger(*stored)) return *value;
  }
  return ParseInteger(option.default_value).value_or(0);
}

}  // namespace

std::string_view HistorySection(History history) {
  switch (history) {
    case History::kFiles:
      return "Files";
    case History::kSubtitles:
      return "Subtitles";
    case History::kParameters:
      return "Parameters";
    case History::kDVDFolders:
      return "DVDFolders";
  }
  // Reached only by a value outside the four enumerators; the result is then an empty name.
  return {};
}

// No stored text is passed, so every row takes its default, including the limits and rules that
// apply to it.
Options::Options() {
  for (const OptionSpec& option : OptionTable()) LoadOption(option, std::nullopt, *this);
}

// The span covers a constant table that lives as long as the program, so pointers to its rows stay
// valid. Its order is the load order.
std::span<const OptionSpec> OptionTable() { return kOptions; }

const OptionSpec* OptionOfControl(std::string_view control) {
  // Rows such as Volume have an empty control name, so without this test an empty argument would
  // find a row that belongs to no control.
  if (control.empty()) return nullptr;
  const auto it = std::find_if(std::begin(kOptions), std::end(kOptions),
                               [&](const OptionSpec& option) { return option.control == control; });
  return it == std::end(kOptions) ? nullptr : &*it;
}

// The first switch handles rows whose value needs more than a conversion by type: a case either
// sets the value and returns, or breaks to go on to the second switch. `options` is read as well
// as written, so mixer_profiles must be filled before the mixer row is loaded, and the font before
// the code page.
void LoadOption(const OptionSpec& option, const std::optional<std::string>& stored,
                Options& options, bool opacity_supported) {
  switch (option.rule) {
    case R::kTransparency:
      // Without opacity support the stored value is ignored and the switch is off. With it, the
      // row is loaded like any other switch.
      if (!opacity_supported) {
        Held<bool>(option, options) = false;
        return;
      }
      break;
    case R::kEqSettings:
      // This row points to no member; the text is handed to SetEQSettings together with the bands,
      // so Held must not be used on it.
      SetEQSettings(stored.value_or(std::string(option.default_value)), options.eq_bands);
      return;
    // Turns a profile name into its position in mixer_profiles, ignoring case. The first match
    // wins, and -1 means that no profile has this name. The position fits only the list as it
    // stands now, so a change in its order makes it point elsewhere.
    case R::kMixerProfile: {
      const std::string name = stored.value_or(std::string(option.default_value));
      const auto& profiles = options.mixer_profiles;
      const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const std::string& p) {
        return EqualsIgnoringCase(p, name);
      });
      Held<int>(option, options) =
          it == profiles.end() ? -1 : static_cast<int>(it - profiles.begin());
      return;
    }
    case R::kFontScale: {
      // Missing text and text that does not parse both lead to the default, which is itself parsed
      // from the table.
      const double scale = (stored ? ParseFloat(*stored) : std::nullopt)
                               .value_or(ParseFloat(option.default_value).value_or(0));
      // The member holds the position that SelectFontScale returns, not the scale itself. The
      // clamp comes before the cast because converting a finite double beyond the range of float
      // is undefined.
      Held<int>(option, options) =
          SelectFontScale(static_cast<float>(std::clamp<double>(scale, -FLT_MAX, FLT_MAX)));
      return;
    }
    case R::kSubtitleCp:
      // The font loads before the code page.
      if (stored == kFormerDefaultSubtitleCodePage && options.font.empty()) {
        // Only the former default stored together with an empty font is replaced. Another code
        // page, or this one with a font set, goes on to the text case and is kept; a missing value
        // never equals the constant and gets the default there.
        Held<std::string>(option, options) = std::string(option.default_value);
        return;
      }
      break;
    case R::kPlain:
    // The channel rule needs the parsed number, so it is applied in the integer case below.
    case R::kChannels:
      break;
  }

  // Only rows that no rule has finished get here, and for them the type column must agree with the
  // member's real type.
  switch (option.type) {
    case T::kText:
      // A stored empty string is a value of its own and does not bring back the default.
      Held<std::string>(option, options) = stored.value_or(std::string(option.default_value));
      return;
    case T::kBool:
      // Any number other than 0 turns the option on, so "2" counts as "1"; text that is no number
      // gives the default.
      Held<bool>(option, options) = StoredInteger(option, stored) != 0;
      return;
    case T::kInteger: {
      int value = StoredInteger(option, stored);
      // A number outside 1 to 6 becomes 0 instead of the nearest limit: 9 gives 0, while 6 stays
      // 6.
      if (option.rule == R::kChannels && (value < 1 || value > 6)) value = 0;
      // A minimum above the maximum, as in the channel row's 0 and -1, means no limits; std::clamp
      // must not be called with such a pair. For PanScanValue, limited to 0 to 100, a stored 150
      // becomes 100.
      if (option.min <= option.max) value = std::clamp(value, option.min, option.max);
      Held<int>(option, options) = value;
      return;
    }
    case T::kFloat:
      return;  // the only real-valued option is the font scale above
  }
}

// The two rules come before the visit because the member alone would not do: the font scale's int
// is a position that must be turned back into a scale, and the equalizer row has no member to
// read.
std::string StoredOption(const OptionSpec& option, const Options& options) {
  if (option.rule == R::kFontScale) return FormatFloat(GetFontScale(Held<int>(option, options)));
  if (option.rule == R::kEqSettings) return GetEQSettings(options.eq_bands);
  return std::visit(
      [&](auto member) -> std::string {
        using Member = decltype(member);
        // The visitor is compiled for each type the holder can have, so the choice must be made
        // with `if constexpr`; a plain `if` would also have to compile `options.*member` for a
        // holder that is no member pointer.
        if constexpr (std::is_same_v<Member, std::string Options::*>) {
          return options.*member;
        } else if constexpr (std::is_same_v<Member, bool Options::*>) {
          // Written as a number because LoadOption reads switches through ParseInteger.
          return options.*member ? "1" : "0";
        } else if constexpr (std::is_same_v<Member, int Options::*>) {
          return std::to_string(options.*member);
        } else {
          // Covers a holder that is none of the three kinds of member. The equalizer row, whose
          // holder is empty, has already returned above.
          return {};
        }
      },
      option.holder);
}

}  // namespace orv
