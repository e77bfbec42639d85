// The median of a benchmark's rounds (the upper middle of an even count); 0 with none.
#pragma once

#include <algorithm>
#include <vector>

namespace orv::bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace orv::bench
