#include "settings/EnableRules.h"

#include <algorithm>

namespace orv {
namespace {

using W = EnableWhen;

const EnableRule kPanelRules[] = {
    {"cbPanScan", W::kChecked, {"tbPanScan", "labelPanScan"}},
    {"cbSetChannels", W::kChecked, {"comboChannels"}},
    {"cbExtraStereo", W::kChecked, {"tbExtraStereo"}},
    {"cbEqualizer", W::kChecked, {"btnShowEQ"}},
    {"cbCustomChannelMapping", W::kChecked, {"comboCustomChannelMapping"}},
    // The font switches tell the player how to draw the chosen font, so they need one.
    {"edFont", W::kHasText, {"cbFontScale", "cbSubFontOutline", "cbSubFontBlur"}},
    {"cbFontScale", W::kChecked, {"tbFontScale", "labelFontScale"}},
    {"cbSubFontOutline", W::kChecked, {"tbSubFontOutline"}},
    {"cbSubFontBlur", W::kChecked, {"tbSubFontBlur"}},
    // The output window shows the captured output, and only when it is shown can it be
    // limited to errors.
    {"cbCaptureOutput", W::kChecked, {"cbShowResult"}},
    {"cbShowResult", W::kCheckedAndEnabled, {"cbResultIfUnclean"}},
    {"cbCache", W::kChecked, {"comboCache", "cbDontCacheHarddisk"}},
};

}  // namespace

std::span<const EnableRule> PanelEnableRules() { return kPanelRules; }

std::vector<EnableChange> EnableStates(
    std::span<const EnableRule> rules,
    const std::function<ControlState(std::string_view control)>& state_of) {
  std::vector<EnableChange> changes;
  for (const EnableRule& rule : rules) {
    const ControlState trigger = state_of(rule.trigger);
    bool on = false;
    switch (rule.when) {
      case W::kChecked:
        on = trigger.checked;
        break;
      case W::kHasText:
        on = trigger.has_text;
        break;
      case W::kCheckedAndEnabled: {
        // The latest state an earlier rule gave the trigger, else its own.
        const auto given =
            std::find_if(changes.rbegin(), changes.rend(),
                         [&](const EnableChange& c) { return c.control == rule.trigger; });
        on = trigger.checked && (given == changes.rend() ? trigger.enabled : given->enabled);
        break;
      }
    }
    for (std::string_view dependent : rule.dependents) {
      if (!dependent.empty()) changes.push_back({dependent, on});
    }
  }
  return changes;
}

}  // namespace orv
