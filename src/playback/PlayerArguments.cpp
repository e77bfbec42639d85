/*
 * Finds the player, asks it for its version and whether it takes -aop, and fits a command line to
 * the answer. ArgumentsForPlayer first appends the control options and the start position. For a
 * player without -aop it then turns each such option into -af filters, and last of all adapts the
 * filter lists. That order matters, because the filters made from -aop must pass through the same
 * clean-up as the user's own.
 */
#include "playback/PlayerArguments.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/Subprocess.h"
#include "playback/ArgumentSplit.h"
#include "playback/MediaProbe.h"
#include "util/FileIo.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

// Converts a percentage to decibels: 100 gives 0 and 50 gives -6.02. Zero and below take the floor
// of -200, as the logarithm of 0 has no finite value; text that is no number counts as 100.
std::string VolumeFilter(std::string_view value) {
  const int volume = ParseInteger(value).value_or(100);
  double decibels = volume <= 0 ? -200 : 20 * std::log10(volume / 100.0);
  decibels = std::clamp(std::round(decibels * 100) / 100, -200.0, 60.0);
  return "volume=" + FormatFloat(decibels);
}

// The items of a filter list ("a=1,b,,c"), empty ones included, and back.
std::vector<std::string> FilterItems(std::string_view chain) {
  std::vector<std::string> items;
  for (size_t begin = 0;;) {
    // Without a further comma the end is the end of the text, so an empty list yields one empty
    // item and a trailing comma a last empty one. FilterChain therefore restores the list exactly.
    const size_t end = std::min(chain.find(',', begin), chain.size());
    items.emplace_back(chain.substr(begin, end - begin));
    if (end == chain.size()) return items;
    begin = end + 1;
  }
}
std::string FilterChain(const std::vector<std::string>& items) {
  std::string chain;
  for (size_t i = 0; i < items.size(); ++i) chain += (i > 0 ? "," : "") + items[i];
  return chain;
}

// The colour space filter "yuy2" became a use of the general "format" filter.
std::string CurrentVideoFilters(std::string_view chain) {
  std::vector<std::string> items = FilterItems(chain);
  for (std::string& item : items) {
    if (item == "yuy2") item = "format=yuy2";
  }
  return FilterChain(items);
}

// Audio filters the player allows only once per list: with a second instance it refuses to
// play. The last instance stands, as the last of a repeated option does; so the program's own
// filters, which follow the user's, win over the same filters typed into the extra parameters.
constexpr std::string_view kSingleInstanceAudioFilters[] = {
    "volume", "volnorm", "extrastereo", "equalizer", "sub",
    "gate",   "comp",    "surround",    "center",    "karaoke"};

std::string CurrentAudioFilters(std::string_view chain) {
  std::vector<std::string> items = FilterItems(chain);
  const auto name_of = [](std::string_view item) { return item.substr(0, item.find('=')); };
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string_view name = name_of(items[i]);
    if (std::find(std::begin(kSingleInstanceAudioFilters), std::end(kSingleInstanceAudioFilters),
                  name) == std::end(kSingleInstanceAudioFilters)) {
      continue;
    }
    const bool again =
        std::any_of(items.begin() + static_cast<std::ptrdiff_t>(i) + 1, items.end(),
                    [&](const std::string& later) { return name_of(later) == name; });
    // The next item moves into this place, so the index steps back to meet it; at 0 it wraps round
    // and the loop's increment brings it back to 0. "volume=1,pan,volume=2" becomes
    // "pan,volume=2".
    if (again) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i--));
  }
  return FilterChain(items);
}

}  // namespace

std::optional<std::string> FindPlayer(const std::string& program_folder) {
  const std::string name = ProgramFileName("mplayer");
  // The name is appended directly, so the folder must end with its separator. A player in the
  // program folder wins over those in the search folders.
  if (!program_folder.empty() && IsExecutable(program_folder + name)) {
    return program_folder + name;
  }
  for (const std::string& folder : ProgramSearchFolders()) {
    if (IsExecutable(folder + name)) return folder + name;
  }
  return std::nullopt;
}

std::string PlayerVersionFromBanner(std::string_view output) {
  constexpr std::string_view kName = "MPlayer ";
  std::string_view banner;
  while (!output.empty()) {
    const size_t end = std::min(output.find_first_of("\r\n"), output.size());
    const std::string_view line = output.substr(0, end);
    // The last line may have no line break; the limit keeps the cut within the text. A "\r\n" pair
    // merely yields an empty line in between.
    output.remove_prefix(std::min(end + 1, output.size()));
    if (line.starts_with(kName)) {
      banner = line;
      break;
    }
  }
  if (banner.empty()) return {};
  banner.remove_prefix(kName.size());
  for (const std::string_view end : {", built with", " (C)"}) {
    // A missing end mark leaves the text whole. "MPlayer 1.5 (Debian), built with gcc" gives "1.5
    // (Debian)", as the first mark cuts off the compiler and the second finds nothing.
    banner = banner.substr(0, banner.find(end));
  }
  return std::string(Trim(banner));
}

std::optional<std::string> ReadPlayerVersionOf(const std::string& player, const std::string& folder,
                                               const QuestionLimit& limit) {
  const CaptureResult banner = RunAndCapture(player, "", folder, limit);
  // A banner that came is an answer, even from a player that then hung.
  std::string version = PlayerVersionFromBanner(banner.text);
  // An empty version is a valid answer from a player that printed no banner; nullopt means that no
  // answer came.
  if (version.empty() && !banner.answered) return std::nullopt;
  return version;
}

std::optional<bool> PlayerKnowsAop(const std::string& player, const std::string& folder,
                                   const QuestionLimit& limit) {
  const CaptureResult listing = RunAndCapture(player, "-list-options", folder, limit);
  if (!listing.answered) return std::nullopt;
  bool lists_options = false;
  for (const std::string& line : SplitLines(listing.text)) {
    std::string words(Trim(line));
    const std::string name = CutToken(words, ' ');
    // The volume option serves as proof that the output really is an option list, so that a
    // missing "aop" in it can be taken as a no.
    if (name == "volume") lists_options = true;
    // A removed option is still listed, as one that only prints why it is gone.
    if (name == "aop") return std::string(Trim(words)).rfind("Print", 0) != 0;
  }
  // A player that lists no options at all is taken to be an old one, which has -aop.
  return !lists_options;
}

std::optional<PlayerAnswers> AskPlayer(const std::string& player, const std::string& folder,
                                       const QuestionLimit& limit) {
  std::optional<std::string> version;
  // Both questions run at the same time, so the wait is that of the slower one and not the sum.
  // The version belongs to the thread until the join; reading it earlier would be a data race.
  std::thread version_reader([&] { version = ReadPlayerVersionOf(player, folder, limit); });
  const std::optional<bool> knows_aop = PlayerKnowsAop(player, folder, limit);
  version_reader.join();
  if (!version || !knows_aop) return std::nullopt;
  return PlayerAnswers{std::move(*version), *knows_aop};
}

// Translates an -aop value into an -af list, in the order of its plug-ins.
// "list=volume,extrastereo:volume=50:mul=3" becomes "volume=-6.02,extrastereo=3".
std::string AudioPluginFilters(std::string_view aop_value) {
  std::string value(aop_value);
  if (value.starts_with("list=")) value.erase(0, 5);
  std::string plugins = CutToken(value, ':');
  std::string volume;
  std::string multiplier = "2.5";
  while (!value.empty()) {
    std::string setting = CutToken(value, ':');
    const std::string key = CutToken(setting, '=');
    if (key == "volume") volume = setting;
    if (key == "mul") multiplier = setting;
  }
  std::string filters;
  while (!plugins.empty()) {
    const std::string plugin = CutToken(plugins, ',');
    std::string filter;
    if (plugin == "volume") filter = VolumeFilter(volume);
    if (plugin == "volnorm") filter = "volnorm";
    if (plugin == "extrastereo") filter = "extrastereo=" + multiplier;
    // A plug-in without a counterpart here is dropped. When none is left the result is empty, and
    // the caller removes -aop without adding a filter.
    if (filter.empty()) continue;
    if (!filters.empty()) filters += ',';
    filters += filter;
  }
  return filters;
}

PlayerArgumentList ArgumentsForPlayer(std::string_view text, bool player_knows_aop,
                                      const PlayerControlArguments& control) {
  // The text stays as it was typed unless an argument changes; only then is it joined anew from
  // the list, so that both say the same.
  PlayerArgumentList result{SplitArguments(text), std::string(text)};
  std::vector<std::string>& arguments = result.arguments;
  bool changed = false;
  if (control.commands) {
    arguments.insert(arguments.end(), {"-slave", "-softvol", "-softvol-max", "100"});
    changed = true;
  }
  if (control.start_at && std::isfinite(*control.start_at) && *control.start_at > 0) {
    arguments.insert(arguments.end(),
                     {"-ss", FormatFloat(std::round(*control.start_at * 1000) / 1000)});
    changed = true;
  }
  // A player that knows -aop also keeps its filter lists untouched, "yuy2" included.
  if (player_knows_aop) {
    if (changed) result.text = JoinArguments(arguments);
    return result;
  }
  for (size_t i = 0; i + 1 < arguments.size();) {
    if (arguments[i] != "-aop") {
      ++i;
      continue;
    }
    const std::string filters = AudioPluginFilters(arguments[i + 1]);
    // Option and value go together, and the index stays, since the next argument has moved into
    // this place.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(i + 2));
    changed = true;
    if (filters.empty()) continue;
    // The player takes the last -af list, so the filters join that one.
    size_t last_af = arguments.size();
    for (size_t j = 0; j + 1 < arguments.size(); ++j) {
      if (arguments[j] == "-af") last_af = j;
    }
    if (last_af < arguments.size()) {
      // "-af pan -aop list=volnorm" becomes "-af pan,volnorm". A separate -af would replace the
      // user's list instead of adding to it.
      arguments[last_af + 1] += "," + filters;
    } else {
      // With no -af to join, the new pair takes the place of -aop and the index steps past it. A
      // later -aop then finds this list and joins it.
      arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(i), {"-af", filters});
      i += 2;
    }
  }
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    std::string adapted;
    if (arguments[i] == "-vf") adapted = CurrentVideoFilters(arguments[i + 1]);
    // Runs after the -aop filters have joined: "-af volume=1 -aop list=volume:volume=50" is
    // "volume=1,volume=-6.02" by now, and is reduced to "volume=-6.02".
    if (arguments[i] == "-af") adapted = CurrentAudioFilters(arguments[i + 1]);
    // Empty means that this argument is no filter option or that its list is empty; either way the
    // next argument stays as it is.
    if (!adapted.empty() && adapted != arguments[i + 1]) {
      arguments[i + 1] = adapted;
      changed = true;
    }
  }
  if (changed) result.text = JoinArguments(arguments);
  return result;
}

}  // namespace orv
