/*
 * Scans the text once, tracking separately whether an argument has begun and whether quotes are
 * open; joining goes the other way through QuoteArgument.
 */
#include "playback/ArgumentSplit.h"

#include "util/Utils.h"

namespace orv {

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_argument) arguments.push_back(std::move(current));
      current.clear();
      in_argument = false;
      ++i;
      continue;
    }
    // Set even by a bare quote, so "" yields an empty argument instead of none.
    in_argument = true;
    if (c == '\\') {
      size_t count = 0;
      while (i < text.size() && text[i] == '\\') {
        ++count;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        // Three backslashes and a quote give one backslash and a literal quote; after two, the
        // quote is left for the next pass.
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(count, '\\');
      }
    } else if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      current += c;
      ++i;
    }
  }
  // An unclosed quote is no error: the text up to the end becomes the last argument.
  if (in_argument) arguments.push_back(std::move(current));
  return arguments;
}

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += QuoteArgument(argument,
                          argument.empty() || argument.find_first_of(" \t\"") != std::string::npos);
  }
  return text;
}

}  // namespace orv
