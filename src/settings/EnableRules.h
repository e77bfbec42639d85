// Which controls of the settings panel are offered: a switch enables the controls that
// refine it, and the font switches need a font file. The panel's controls are named by
// their object names, so the rules hold no widgets and are tested on their own.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace orv {

enum class EnableWhen {
  kChecked,            // the trigger is checked
  kHasText,            // the trigger's text is not empty
  kCheckedAndEnabled,  // the trigger is checked and itself enabled
};

struct EnableRule {
  std::string_view trigger;
  EnableWhen when;
  std::array<std::string_view, 3> dependents;  // unused places are empty
};

// What the rules read of a control.
struct ControlState {
  bool checked = false;
  bool has_text = false;
  bool enabled = true;
};

struct EnableChange {
  std::string_view control;
  bool enabled;
  bool operator==(const EnableChange&) const = default;
};

// The settings panel's rules, in the order they run.
std::span<const EnableRule> PanelEnableRules();

// The enabled state of every dependent, rule by rule. A trigger that an earlier rule enables
// or disables is read in that new state, so a chain of rules settles in one run.
std::vector<EnableChange> EnableStates(
    std::span<const EnableRule> rules,
    const std::function<ControlState(std::string_view control)>& state_of);

}  // namespace orv
