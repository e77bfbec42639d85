// Text rules shared by the file formats: line splitting, ASCII case folding, and the
// locale-independent number forms of the settings file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Splits into lines ended by CR, LF or CR LF. A final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The same lines as views into `text`.
std::vector<std::string_view> SplitLineViews(std::string_view text);

char AsciiUpper(char c);
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Strips blanks and control characters at both ends.
std::string_view Trim(std::string_view text);

// The length (1 to 4) of the well-formed UTF-8 sequence that `text` begins with, its code
// point in `code`; 0 when the bytes there form none (a stray or cut-short sequence, an
// overlong form, a UTF-16 half, a value beyond U+10FFFF) or `text` is empty.
size_t Utf8Sequence(std::string_view text, char32_t& code);

// A whole 32-bit integer: optional sign, then decimal digits, or hexadecimal digits after
// "0x", "0X" or "$" (hexadecimal takes all 32 bits, so $FFFFFFFF is -1). Nothing else may
// stand in the text.
std::optional<int> ParseInteger(std::string_view text);

// A finite decimal number with "." as decimal point, optionally with an exponent.
std::optional<double> ParseFloat(std::string_view text);

// The shortest decimal form with at most 15 significant digits and "." as decimal point:
// 1.6, 3, -0.3, 1E-7, 1E20. Never a negative zero.
std::string FormatFloat(double value);

}  // namespace orv
