// Every stored option in one record, and the table of all 63 that drives their defaults,
// the order in which they are loaded and stored, and their encodings in orv.ini.
//
// The windows mirror this record: a control change writes it, and after a load the windows
// set their controls from it and run the controls' reactions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Conversions.h"

namespace orv {

// The four combo boxes with a history of recent entries, each kept in its own section.
enum class History { kFiles, kSubtitles, kParameters, kDVDFolders };
inline constexpr size_t kHistoryCount = 4;
inline constexpr size_t kHistoryMaxSaved = 10;
std::string_view HistorySection(History history);

// The subtitle code page a new installation starts with: the player asks ENCA whether a
// subtitle is UTF-8 (or another encoding it knows for Hungarian) and reads it as Latin-2
// when it cannot tell, so both common encodings of Hungarian subtitles show their accents.
inline constexpr std::string_view kDefaultSubtitleCodePage = "enca:hu:latin2";
// The code page earlier versions stored by default. Without a font it never reached the
// player, so a file that holds it beside no font loads the default above instead.
inline constexpr std::string_view kFormerDefaultSubtitleCodePage = "latin2";

struct Options {
  // Every option at its default.
  Options();

  // [Main]
  std::string language{};
  std::string last_file{};
  std::string last_sub_file{};
  std::string parameters{};
  bool fullscreen{};
  bool idx{};
  bool shutdown{};
  bool on_top{};
  bool loop{};
  std::string movie_aspect{};
  std::string file_types{};  // FileTypesList: ".avi;.mpg;..." in display order
  bool disable_scr_saver{};
  bool auto_start_drag_drop{};
  bool auto_start_cmd_line{};
  bool show_result_window{};
  bool show_result_on_error_only{};
  bool capture_output{};
  int mplayer_priority{};  // 0 idle .. 4 high
  bool one_instance_only{};
  std::string dvd_drive{};  // as stored; the settings panel selects the matching drive
  bool cache{};
  std::string cache_size{};
  bool dont_cache_harddisk{};
  std::string http_proxy{};
  int settings_page{};
  int input_media{};       // 0 media file, 1 DVD, 2 DVD folder
  bool playlist{};         // the playlist is shown
  bool resume_playback{};  // a file played before starts where it was left

  // [DVD]
  std::string last_dvd_folder{};
  std::string title{};
  std::string alang{};
  std::string slang{};

  // [Video]
  bool double_buffer{};
  bool dri{};
  bool graphic_eq{};
  bool force_yuy2{};
  bool post_processing{};
  bool expand{};
  bool pan_scan{};
  int pan_scan_value{};
  bool transparency{};

  // [Audio]
  bool custom_volume{};
  int volume{};
  bool normalize{};
  bool extra_stereo{};
  int extra_stereo_val{};
  bool set_channels{};
  int channels{};  // 1..6, or 0 when no channel count is selected
  bool emulate_subwoofer{};
  bool eq{};
  std::string eq_preset{};  // empty stands for the default preset
  EqBands eq_bands{};
  bool custom_ac3_mixing{};
  std::vector<std::string> mixer_profiles{};  // no profiles are defined yet
  int mixer_profile_index{};                  // -1 when none is selected

  // [Font]
  std::string font_face{};  // as stored; the font list selects the matching font
  std::string font{};
  bool set_font_scale{};
  int font_scale_position{};  // 0..25, see GetFontScale
  bool subfont_outline{};
  int subfont_outline_value{};
  bool subfont_blur{};
  int subfont_blur_value{};
  std::string sub_cp{};

  // Recent entries of the history combos, oldest first.
  std::array<std::vector<std::string>, kHistoryCount> histories;

  std::vector<std::string>& HistoryList(History h) { return histories[static_cast<size_t>(h)]; }
  const std::vector<std::string>& HistoryList(History h) const {
    return histories[static_cast<size_t>(h)];
  }
};

enum class OptionType { kText, kBool, kInteger, kFloat };

// Options whose stored form is not their held form, or that read under a condition.
enum class OptionRule {
  kPlain,
  kTransparency,  // read only where the window system supports window opacity
  kChannels,      // 1..6 selects a channel count; anything else selects none (held as 0)
  kFontScale,     // a real stored, a slider position held
  kEqSettings,    // the gains text stored, ten band positions held
  kMixerProfile,  // the profile's name matched on load, its index written
  kSubtitleCp,    // the former default beside no font loads as today's default
};

using OptionHolder =
    std::variant<std::monostate, std::string Options::*, bool Options::*, int Options::*>;

struct OptionSpec {
  int number{};          // 1..63: the load order
  int store_position{};  // 1..63: the order in which options are written
  std::string_view section;
  std::string_view key;
  OptionType type;
  std::string_view default_value;  // in its stored form
  OptionHolder holder;
  // The object name of the settings panel's control that shows the option: a check box for a
  // switch, a track bar for a range, a text box or an editable list for a text, and a list
  // for a choice. Empty for options the panel does not show.
  std::string_view control = {};
  int min = 0;  // a track bar's range; min > max means no range
  int max = -1;
  OptionRule rule = OptionRule::kPlain;
};

// All 63 options in load order.
std::span<const OptionSpec> OptionTable();

// The option whose settings panel control has this object name; none when no option names it.
const OptionSpec* OptionOfControl(std::string_view control);

// Sets an option from its stored text; a missing or unreadable text gives the default.
// Without window opacity the transparency option is not read and stays off.
void LoadOption(const OptionSpec& option, const std::optional<std::string>& stored,
                Options& options, bool opacity_supported = true);

// The text an option is stored as.
std::string StoredOption(const OptionSpec& option, const Options& options);

}  // namespace orv
