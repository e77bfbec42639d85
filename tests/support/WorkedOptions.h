// Option sets of the worked command lines: the tests of the text and the tests that play it
// start from the same settings.
#pragma once

#include <variant>

#include "core/Options.h"

namespace orv::testing {

// Every switch off and no code page: each case turns on what it needs.
inline Options AllOff() {
  Options options;
  for (const OptionSpec& option : OptionTable()) {
    if (const auto* flag = std::get_if<bool Options::*>(&option.holder)) options.** flag = false;
  }
  options.sub_cp.clear();
  return options;
}

// A film with its subtitle: full screen, double buffering, the start volume at 100 with
// normalisation, a subtitle outline of 2, and the cache, but none for a fixed disk.
inline Options FileExampleOptions() {
  Options options = AllOff();
  options.fullscreen = options.double_buffer = true;
  options.custom_volume = options.normalize = true;
  options.volume = 100;
  options.subfont_outline = true;
  options.subfont_outline_value = 2;
  options.cache = options.dont_cache_harddisk = true;
  return options;
}

// A wide film scaled by the user's own filter, with pan-scan at 50 % and expand.
inline Options GeometryExampleOptions() {
  Options options = AllOff();
  options.parameters = "-vf scale=640:272";
  options.pan_scan = options.expand = true;
  options.pan_scan_value = 50;
  return options;
}

}  // namespace orv::testing
