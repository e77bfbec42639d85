/*
 * Checks the option table against the Options record. Each OptionSpec names a section, a key and a
 * place in the record; LoadOption parses text into that place and StoredOption turns it back into
 * text. The tests cover the table's numbering, the round trip of the defaults, and the limits
 * applied on loading.
 */
#include "core/Options.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "util/Text.h"

namespace orv {
namespace {

TEST(OptionTableTest, HoldsSixtyThreeDistinctOptionsInLoadOrder) {
  const auto table = OptionTable();
  ASSERT_EQ(table.size(), 63u);
  std::set<std::string> keys;
  std::set<int> positions;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].number, static_cast<int>(i + 1));
    // Upper-casing both parts catches pairs that differ only in letter case, which the INI store
    // would take for the same entry.
    EXPECT_TRUE(keys.insert(AsciiUpper(table[i].section) + "/" + AsciiUpper(table[i].key)).second)
        << table[i].key;
    positions.insert(table[i].store_position);
    // Only the band gains live outside a single field of the record.
    EXPECT_EQ(table[i].holder.index() == 0, table[i].rule == OptionRule::kEqSettings)
        << table[i].key;
  }
  // 63 distinct positions with lowest 1 and highest 63 leave no gap, so the load order and the
  // store order are both complete numberings.
  EXPECT_EQ(positions.size(), 63u);
  EXPECT_EQ(*positions.begin(), 1);
  EXPECT_EQ(*positions.rbegin(), 63);
}

TEST(OptionTableTest, DefaultsReadBackFromTheirStoredForm) {
  const Options defaults;
  for (const OptionSpec& option : OptionTable()) {
    if (option.rule == OptionRule::kMixerProfile) {
      EXPECT_EQ(StoredOption(option, defaults), "-1");  // no profiles exist to select
    } else if (option.rule == OptionRule::kEqSettings) {
      EXPECT_EQ(StoredOption(option, defaults), "0:0:0:0:0:0:0:0:0:0");
    } else {
      // For the remaining options the text in the table and the initial value in the record must
      // agree. A default changed in only one of them fails here.
      EXPECT_EQ(StoredOption(option, defaults), option.default_value) << option.key;
    }
  }
  EXPECT_EQ(defaults.font_scale_position, 10);
  EXPECT_EQ(defaults.channels, 6);
  EXPECT_TRUE(defaults.double_buffer);
  EXPECT_EQ(defaults.file_types, ".avi;.mpg;.mpeg;.mpe;.wmv;.asf;.mov;.qt;.rm;.rmvb;.mpl");
}

TEST(OptionTableTest, ClampsTrackBarsToTheirRanges) {
  const struct {
    const char* key;
    int min;
    int max;
  } ranges[] = {{"PanScanValue", 0, 100},      {"Volume", 0, 255},
                {"ExtraStereoVal", 0, 50},     {"MPlayerPriority", 0, 4},
                {"SubfontOutlineValue", 0, 8}, {"SubfontBlurValue", 0, 8}};
  for (const auto& range : ranges) {
    const auto table = OptionTable();
    const auto option = std::find_if(table.begin(), table.end(),
                                     [&](const OptionSpec& s) { return s.key == range.key; });
    ASSERT_NE(option, table.end());
    Options options;
    // One step beyond each end is tried: for Volume, 256 is stored as 255 and -1 as 0.
    LoadOption(*option, std::to_string(range.max + 1), options);
    EXPECT_EQ(StoredOption(*option, options), std::to_string(range.max)) << range.key;
    LoadOption(*option, std::to_string(range.min - 1), options);
    EXPECT_EQ(StoredOption(*option, options), std::to_string(range.min)) << range.key;
  }
}

}  // namespace
}  // namespace orv
