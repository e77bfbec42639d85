// The handed-over command line: any text splits into non-empty entries, the switches drop
// out in either path style, and a list that can be joined splits back into itself.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "core/Handoff.h"

namespace {

// Whether `part` is `whole` with some entries left out, in order.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (const std::string& entry : part) {
    at = std::find(at, whole.end(), entry);
    if (at == whole.end()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = orv::fuzz::AsText(data, size);
  const std::vector<std::string> list = orv::SplitCommandLine(text);
  size_t total = 0;
  for (const std::string& entry : list) {
    ORV_FUZZ_CHECK(!entry.empty());
    total += entry.size();
  }
  ORV_FUZZ_CHECK(total <= text.size());

  const std::vector<std::string> rest(list.empty() ? list.begin() : list.begin() + 1, list.end());
  for (const orv::PathStyle style : {orv::PathStyle::kPosix, orv::PathStyle::kWindows}) {
    const std::vector<std::string> files = orv::DropSwitches(list, style);
    ORV_FUZZ_CHECK(IsSubsequence(files, rest));
    for (const std::string& file : files) ORV_FUZZ_CHECK(!file.starts_with('-'));
    const orv::HandoffReceiver::Request request =
        orv::HandoffReceiver::ReadRequest({std::string(text.substr(0, text.find('\0'))), 0}, style);
    ORV_FUZZ_CHECK(request.answer == 1);
  }

  if (const std::optional<std::string> joined = orv::JoinCommandLine(list)) {
    ORV_FUZZ_CHECK(orv::SplitCommandLine(*joined) == list);
  }

  // The same bytes as a process's arguments, separated by zero bytes: a command line is held
  // back only for an empty entry or a double quote that the splitter would take for grouping.
  std::vector<std::string> arguments;
  bool refused = false;
  for (size_t start = 0;;) {
    const size_t end = text.find('\0', start);
    const std::string entry(text.substr(start, end - start));
    const auto needs_quotes = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
    refused = refused || entry.empty() ||
              (entry.find('"') != std::string::npos &&
               (entry.find_first_of(" \t") != std::string::npos || entry.front() == '"' ||
                needs_quotes(static_cast<unsigned char>(entry.front())) ||
                needs_quotes(static_cast<unsigned char>(entry.back()))));
    arguments.push_back(entry);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::optional<std::string> joined = orv::JoinCommandLine(arguments);
  ORV_FUZZ_CHECK(joined.has_value() == !refused);
  if (joined) ORV_FUZZ_CHECK(orv::SplitCommandLine(*joined) == arguments);
  const std::vector<std::string> anchored = orv::AnchorRelativePaths(list, "/work/folder");
  ORV_FUZZ_CHECK(anchored.size() == list.size());
  return 0;
}
