/*
 * Finds look-up calls by plain text search, not by parsing C++, and turns their arguments into
 * (section, key) pairs. ScanSource blanks comments first, then for each name in kLookUps finds the
 * call's closing bracket, splits its arguments and resolves section and key through a literal or a
 * listed table column. Every helper that walks code steps over literals with SkipLiteral, so
 * brackets, commas and comment marks inside quotes don't count. What can't be resolved goes into
 * scan.unreadable with its line, and results are added to what the scan already holds.
 */
#include "TextKeyScan.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>
#include <string_view>

namespace orv::testing {
namespace {

// The look-ups, with the argument positions of their section and key.
struct LookUp {
  std::string_view name;
  // Index of the section argument, counted from 0; the key is taken from the argument right after
  // it.
  size_t section;
};
constexpr LookUp kLookUps[] = {
    {"LangText", 0},           {"LangTextFallback", 0}, {"TranslatedText", 0},
    {"TranslateComponent", 1}, {"TranslateHint", 1},
};

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The index just past the string or character literal that starts at `at`.
size_t SkipLiteral(const std::string& text, size_t at) {
  const char quote = text[at];
  // A backslash takes the next character with it, so an escaped quote doesn't end the literal:
  // "a\"b" starting at 0 yields 6. An unclosed literal yields the text's size, which the clamp
  // also ensures when a final backslash steps past the end.
  size_t i = at + 1;
  while (i < text.size() && text[i] != quote) i += text[i] == '\\' ? 2 : 1;
  return std::min(i + 1, text.size());
}

// Comments become blanks (line breaks stay, so line numbers stay right); literals stay whole.
std::string StripComments(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size();) {
    if (out[i] == '"' || out[i] == '\'') {
      // A quote inside a number (1'000) does not occur in the sources.
      i = SkipLiteral(out, i);
    } else if (out.compare(i, 2, "//") == 0) {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      // For an unclosed comment find gives npos, the minimum becomes size - 2, and adding 2 blanks
      // up to the end of the text. The search starts at i + 2 so that the star of the opening mark
      // can't also close it.
      const size_t end = std::min(out.find("*/", i + 2), out.size() - 2) + 2;
      for (; i < end; ++i) {
        if (out[i] != '\n') out[i] = ' ';
      }
    } else {
      ++i;
    }
  }
  return out;
}

// The index of the bracket that closes the one at `open`, or npos.
size_t MatchingClose(const std::string& text, size_t open) {
  // The bracket at `open` raises the depth to 1, so the first return to 0 is its partner. The
  // three kinds share one counter and aren't matched by kind.
  int depth = 0;
  for (size_t i = open; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = SkipLiteral(text, i);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if ((c == ')' || c == '}' || c == ']') && --depth == 0) return i;
    ++i;
  }
  return std::string::npos;
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The top-level arguments between the brackets at `open` and `close`.
std::vector<std::string> SplitArguments(const std::string& text, size_t open, size_t close) {
  std::vector<std::string> arguments;
  size_t start = open + 1;
  int depth = 0;
  for (size_t i = open + 1; i < close;) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = SkipLiteral(text, i);
      continue;
    }
    // Commas inside nested brackets belong to an inner call or initialiser: in ({a, b}, "S", "1")
    // only the last two commas split, giving three arguments.
    if (c == '(' || c == '{' || c == '[') ++depth;
    if (c == ')' || c == '}' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      arguments.push_back(Trim(std::string_view(text).substr(start, i - start)));
      start = i + 1;
    }
    ++i;
  }
  // The last argument has no comma after it. An empty call therefore yields one empty argument,
  // not none.
  arguments.push_back(Trim(std::string_view(text).substr(start, close - start)));
  return arguments;
}

// The value of an argument that is one plain string literal.
std::optional<std::string> Literal(const std::string& argument) {
  if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return {};
  const std::string inner = argument.substr(1, argument.size() - 2);
  // An inner quote means adjacent literals such as "a" "b", and a backslash means an escape that
  // would need decoding; neither is taken as plain.
  if (inner.find_first_of("\"\\") != std::string::npos) return {};
  return inner;
}

// The string literals of each row of the table initialised as `name[] = {...}`; a literal
// directly inside the outer braces is a row of its own. Nullopt when there is no such table.
std::optional<std::vector<std::vector<std::string>>> TableRows(const std::string& text,
                                                               const std::string& name) {
  std::smatch match;
  // The brackets must be empty, so an array with a written size isn't found. The word boundary
  // keeps `names` from matching inside `tab_names`. The name goes into the pattern unescaped.
  if (!std::regex_search(text, match, std::regex("\\b" + name + "\\s*\\[\\s*\\]\\s*=\\s*\\{"))) {
    return std::nullopt;
  }
  // The pattern ends with the opening brace, so the last matched character is the bracket to
  // close.
  const size_t open = static_cast<size_t>(match.position(0) + match.length(0)) - 1;
  const size_t close = MatchingClose(text, open);
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  int depth = 0;
  for (size_t i = open + 1; i < close;) {
    const char c = text[i];
    if (c == '"') {
      const size_t end = SkipLiteral(text, i);
      if (depth == 0) rows.emplace_back();
      // `end` lies past the closing quote, so two characters come off: for "7" at i, end is i + 3
      // and one character is kept. Escapes stay as written.
      rows.back().push_back(text.substr(i + 1, end - i - 2));
      i = end;
      continue;
    }
    if (c == '\'') {
      i = SkipLiteral(text, i);
      continue;
    }
    // Only a brace at depth 0 starts a row. Deeper ones, such as a lambda's body in a row, leave
    // the row open, and literals inside them count as further columns.
    if (c == '{' && depth++ == 0) rows.emplace_back();
    if (c == '}') --depth;
    ++i;
  }
  return rows;
}

int LineOf(const std::string& text, size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // Drops a space that follows a space, so a call wrapped over several indented lines is reported
  // on one line with single spaces.
  text.erase(
      std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      text.end());
  return text;
}

}  // namespace

void ScanSource(const std::string& file, const std::string& raw_text,
                const std::vector<TableColumn>& tables, TextKeyScan& scan) {
  const std::string text = StripComments(raw_text);
  for (const LookUp& look_up : kLookUps) {
    for (size_t at = text.find(look_up.name); at != std::string::npos;
         at = text.find(look_up.name, at + 1)) {
      // Rejects a hit that is the tail of a longer name.
      if (at > 0 && IsIdentifierChar(text[at - 1])) continue;
      size_t open = at + look_up.name.size();
      while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
      // Also rejects a longer name that starts alike: LangText is found inside LangTextFallback,
      // but an F follows it instead of a bracket.
      if (open >= text.size() || text[open] != '(') continue;
      const size_t close = MatchingClose(text, open);
      // The stripped text keeps each line break at its old offset, so this line number holds for
      // the raw source too.
      const std::string where = file + ":" + std::to_string(LineOf(text, at)) + ": ";
      if (close == std::string::npos) {
        scan.unreadable.push_back(where + "unclosed call of " + std::string(look_up.name));
        continue;
      }
      const std::string call = OneLine(text.substr(at, close + 1 - at));
      const std::vector<std::string> arguments = SplitArguments(text, open, close);
      // Section and key must both exist: TranslateComponent, with its section at 1, needs at least
      // three arguments.
      if (arguments.size() < look_up.section + 2) {
        scan.unreadable.push_back(where + call);
        continue;
      }
      // Each of section and key: its values and, when it came from a table, which table.
      struct Values {
        std::vector<std::string> values;
        std::string table;
      };
      const auto resolve = [&](const std::string& argument) -> std::optional<Values> {
        if (std::optional<std::string> value = Literal(argument)) return Values{{*value}, ""};
        for (const TableColumn& entry : tables) {
          const bool in_file =
              file.size() >= entry.file.size() &&
              file.compare(file.size() - entry.file.size(), std::string::npos, entry.file) == 0;
          // The expression must equal the trimmed argument character for character. The first
          // entry that fits decides; if its table fails, later entries aren't tried.
          if (!in_file || entry.expression != argument) continue;
          const auto rows = TableRows(text, entry.table);
          if (!rows || rows->empty()) return std::nullopt;
          Values values{{}, entry.table};
          for (const std::vector<std::string>& row : *rows) {
            // One row too short for the column makes the whole call unreadable, rather than losing
            // that row's key silently.
            if (static_cast<int>(row.size()) <= entry.column) return std::nullopt;
            values.values.push_back(row[static_cast<size_t>(entry.column)]);
          }
          return values;
        }
        return std::nullopt;
      };
      const std::optional<Values> sections = resolve(arguments[look_up.section]);
      const std::optional<Values> keys = resolve(arguments[look_up.section + 1]);
      if (!sections || !keys) {
        scan.unreadable.push_back(where + call);
        continue;
      }
      // Each column has one value per row, so both lists are equally long here. Rows (Main, 102)
      // and (Playlist, 200) give two pairs, where combining freely would give four.
      if (!sections->table.empty() && sections->table == keys->table) {
        // Both columns of one table: row by row.
        for (size_t row = 0; row < keys->values.size(); ++row) {
          scan.keys.emplace(sections->values[row], keys->values[row]);
        }
      } else {
        // Unrelated sources combine freely: the literal "Tabs" with a column holding 7 and 8 gives
        // (Tabs, 7) and (Tabs, 8).
        for (const std::string& section : sections->values) {
          for (const std::string& key : keys->values) scan.keys.emplace(section, key);
        }
      }
    }
  }
}

}  // namespace orv::testing
