#include "settings/EnableRules.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace orv {
namespace {

// Controls start disabled, so a rule that reads another's enabled state must read the one an
// earlier rule gave it.
std::vector<EnableChange> StatesOf(std::span<const EnableRule> rules,
                                   const std::set<std::string_view>& checked,
                                   const std::set<std::string_view>& with_text) {
  return EnableStates(rules, [&](std::string_view control) {
    return ControlState{checked.contains(control), with_text.contains(control), false};
  });
}

TEST(EnableRulesTest, EachSwitchEnablesItsDependents) {
  const struct {
    const char* name;
    std::set<std::string_view> checked;
    std::set<std::string_view> with_text;
    std::set<std::string_view> enabled;  // every other dependent is disabled
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"pan scan", {"cbPanScan"}, {}, {"tbPanScan", "labelPanScan"}},
      {"channels", {"cbSetChannels"}, {}, {"comboChannels"}},
      {"extra stereo", {"cbExtraStereo"}, {}, {"tbExtraStereo"}},
      {"equalizer", {"cbEqualizer"}, {}, {"btnShowEQ"}},
      {"mixing", {"cbCustomChannelMapping"}, {}, {"comboCustomChannelMapping"}},
      {"cache", {"cbCache"}, {}, {"comboCache", "cbDontCacheHarddisk"}},
      {"a font file", {}, {"edFont"}, {"cbFontScale", "cbSubFontOutline", "cbSubFontBlur"}},
      // Without a font the switches are not offered, yet a checked one keeps its track bar.
      {"font scale without a font", {"cbFontScale"}, {}, {"tbFontScale", "labelFontScale"}},
      {"outline and blur with a font",
       {"cbSubFontOutline", "cbSubFontBlur"},
       {"edFont"},
       {"cbFontScale", "cbSubFontOutline", "cbSubFontBlur", "tbSubFontOutline", "tbSubFontBlur"}},
      {"output window without capture", {"cbShowResult"}, {}, {}},
      {"capture alone", {"cbCaptureOutput"}, {}, {"cbShowResult"}},
      {"capture and output window",
       {"cbCaptureOutput", "cbShowResult"},
       {},
       {"cbShowResult", "cbResultIfUnclean"}},
      // A text does not count as a check, nor a check as a text.
      {"text on a switch", {}, {"cbPanScan"}, {}},
      {"check on the font box", {"edFont"}, {}, {}},
  };
  std::set<std::string_view> dependents;
  for (const EnableRule& rule : PanelEnableRules()) {
    for (std::string_view d : rule.dependents) {
      if (!d.empty()) dependents.insert(d);
    }
  }
  for (const auto& c : cases) {
    std::set<std::string_view> seen;
    for (const EnableChange& change : StatesOf(PanelEnableRules(), c.checked, c.with_text)) {
      seen.insert(change.control);
      EXPECT_EQ(change.enabled, c.enabled.contains(change.control))
          << c.name << ": " << change.control;
    }
    EXPECT_EQ(seen, dependents) << c.name;
  }
}

TEST(EnableRulesTest, ATriggerNoRuleSetsIsReadInItsOwnState) {
  const EnableRule rules[] = {{"b", EnableWhen::kCheckedAndEnabled, {"c"}}};
  const auto run = [&](bool enabled) {
    return EnableStates(rules, [&](std::string_view) {
      return ControlState{true, false, enabled};
    });
  };
  EXPECT_EQ(run(true), (std::vector<EnableChange>{{"c", true}}));
  EXPECT_EQ(run(false), (std::vector<EnableChange>{{"c", false}}));
}

TEST(EnableRulesTest, ALaterRuleReadsTheLatestStateAnEarlierOneGave) {
  // "b" is enabled by the first rule and disabled again by the second; the third reads that.
  const EnableRule rules[] = {{"a", EnableWhen::kChecked, {"b"}},
                              {"x", EnableWhen::kChecked, {"b"}},
                              {"b", EnableWhen::kCheckedAndEnabled, {"c"}}};
  const auto changes = StatesOf(rules, {"a", "b"}, {});
  EXPECT_EQ(changes, (std::vector<EnableChange>{{"b", true}, {"b", false}, {"c", false}}));
}

}  // namespace
}  // namespace orv
