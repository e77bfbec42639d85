#include "localization/Caption.h"

#include <array>
#include <vector>

#include "util/Text.h"
#include "util/Utils.h"

namespace orv {
namespace {

// What parts of a caption are set apart by.
constexpr std::array<std::string_view, 5> kSeparators = {" / ", " - ", " | ", ", ", " \u2013 "};

// The separator that begins at `at`, or empty.
std::string_view SeparatorAt(std::string_view text, size_t at) {
  for (const std::string_view separator : kSeparators) {
    if (text.substr(at).starts_with(separator)) return separator;
  }
  return {};
}

// The text without its parts that hold "%m", with the separator that joined each to the rest.
std::string WithoutPlayerParts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::vector<std::string_view> separators;  // separators[i] stands after parts[i]
  size_t begin = 0;
  for (size_t at = 0; at < text.size();) {
    const std::string_view separator = SeparatorAt(text, at);
    if (separator.empty()) {
      ++at;
      continue;
    }
    parts.push_back(text.substr(begin, at - begin));
    separators.push_back(separator);
    at += separator.size();
    begin = at;
  }
  parts.push_back(text.substr(begin));
  std::string kept;
  std::string_view pending;  // the separator before the next kept part
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].find("%m") != std::string_view::npos) continue;
    if (!kept.empty()) kept += pending;
    kept += parts[i];
    if (i < separators.size()) pending = separators[i];
  }
  return kept;
}

}  // namespace

std::string CaptionText(std::string_view caption_template, std::string_view program_version,
                        const std::optional<std::string>& player_version) {
  std::string caption(caption_template);
  ReplaceAll(caption, "%v", program_version);
  if (player_version) {
    ReplaceAll(caption, "%m", *player_version);
    return caption;
  }
  if (caption.find("%m") == std::string::npos) return caption;
  std::string kept = WithoutPlayerParts(caption);
  if (!kept.empty()) return kept;
  // Every part names the player: the name stays, without the blank that waits for a version.
  ReplaceAll(caption, "%m", "");
  return std::string(Trim(caption));
}

}  // namespace orv
