// Collects the (section, key) pairs that the program's sources read through the text look-ups
// (LangText, LangTextFallback, TranslateComponent, TranslatedText, TranslateHint).
//
// A section or key is either a string literal in the call or, for a window that walks a table
// of its texts, one column of that table. The tables are named in TableColumn entries; a call
// whose section or key is neither is reported, never skipped.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv::testing {

using TextKey = std::pair<std::string, std::string>;  // section, key

// In `file` (a path ending), the argument text `expression` stands for column `column` (the
// column-th string literal of a row) of the table initialised as `table[] = {...}`.
struct TableColumn {
  std::string file;
  std::string expression;
  std::string table;
  int column = 0;
};

struct TextKeyScan {
  std::set<TextKey> keys;
  std::vector<std::string> unreadable;  // "file:line: call" of each call that could not be read
};

// Scans one source text; `file` names it in reports and selects its TableColumn entries.
void ScanSource(const std::string& file, const std::string& text,
                const std::vector<TableColumn>& tables, TextKeyScan& scan);

}  // namespace orv::testing
