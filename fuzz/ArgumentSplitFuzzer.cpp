// The player's argument text by the Windows rules: any text splits; a quoted path and a joined
// list of arguments split back into exactly what was quoted.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "playback/ArgumentSplit.h"
#include "util/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = orv::fuzz::AsText(data, size);
  for (const std::string& argument : orv::SplitArguments(text)) {
    ORV_FUZZ_CHECK(argument.size() <= text.size());
  }

  // Zero bytes separate the arguments of a list; each stretch is a value of its own.
  std::vector<std::string> arguments;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\0', start);
    arguments.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  for (const std::string& value : arguments) {
    if (value.empty()) continue;  // an empty path is no argument at all
    ORV_FUZZ_CHECK(orv::SplitArguments(orv::QuotePath(value)) == std::vector<std::string>{value});
    ORV_FUZZ_CHECK(orv::SplitArguments(orv::QuoteArgument(value, true)) ==
                   std::vector<std::string>{value});
  }
  ORV_FUZZ_CHECK(orv::SplitArguments(orv::JoinArguments(arguments)) == arguments);
  return 0;
}
