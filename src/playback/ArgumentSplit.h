// The player's argument text and its argument vector, converted by the Windows command-line
// rules: blanks and tabs separate arguments, double quotes group, and backslashes are literal
// except before a double quote (2n backslashes + quote: n backslashes and a grouping quote;
// 2n+1 backslashes + quote: n backslashes and a literal quote). Inside quotes, "" is a
// literal quote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

std::vector<std::string> SplitArguments(std::string_view text);

// The text that SplitArguments turns back into exactly these arguments; an argument is
// quoted only when it is empty or holds a blank, a tab or a double quote.
std::string JoinArguments(const std::vector<std::string>& arguments);

}  // namespace orv
