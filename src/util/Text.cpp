/*
 * Splits, folds, trims and parses text and formats numbers, without shared state and without
 * looking at the user's locale. SplitLines copies what SplitLineViews finds, and the comparisons
 * that ignore case rest on the one-character AsciiUpper. Both number parsers strip what
 * std::from_chars does not take, then insist that it consumed the whole rest. FormatFloat goes the
 * other way and rebuilds its text from the digits and exponent of std::to_chars.
 */
#include "util/Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orv {

// "a\r\n\nb" gives "a", "" and "b". The views are valid only as long as the caller's text is.
std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR LF is taken in one step, or it would yield an extra empty line; the size test keeps the
      // look-ahead inside the text when CR is the last byte.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

// Bytes outside a to z pass through unchanged, so folding leaves multi-byte UTF-8 sequences
// intact.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) {
  // Without the cast, UTF-8 bytes would be negative where char is signed and would be stripped as
  // blanks.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int> ParseInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // A lone sign, "$" or "0x" has nothing left here.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Trailing text as in "12a" fails the end test, and a second sign fails because the target is
  // unsigned.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (base == 16) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    // Hexadecimal values are negated modulo 2^32: "-$1" becomes 0xFFFFFFFF, which is -1.
    const auto bits = static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(value) : value);
    return static_cast<int32_t>(bits);
  }
  // The negative range reaches one further: "-2147483648" passes, "2147483648" does not.
  if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
  // 64 bits are needed here, since negating 0x80000000 would overflow a 32-bit int.
  const auto magnitude = static_cast<int64_t>(value);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

std::optional<double> ParseFloat(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars also reads "inf" and "nan", hence the test for a finite value.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string FormatFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // 15 significant digits, correctly rounded, in the C locale whatever the user's:
  // "d.dddddddddddddde+XX".
  char buffer[48];
  // One digit before the point and 14 after it make the 15; the sign is left out here and put back
  // below.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                          std::chars_format::scientific, 14);
  if (error != std::errc()) return "0";
  std::string digits;
  const char* p = buffer;
  for (; p != end && *p != 'e'; ++p) {
    if (*p != '.') digits.push_back(*p);
  }
  int exponent = 0;
  if (p != end) {
    const char* from = p + 1;
    // std::from_chars does not accept a leading plus sign.
    if (from != end && *from == '+') ++from;
    std::from_chars(from, end, exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result = value < 0 ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      // An exponent of 2 means three integer digits: "15" is padded to "150", and "12345" is cut
      // into "123.45".
      const size_t int_digits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= int_digits) {
        result += digits + std::string(int_digits - digits.size(), '0');
      } else {
        result += digits.substr(0, int_digits) + "." + digits.substr(int_digits);
      }
    } else {
      // 0.0015 has digits "15" and exponent -3, so two zeros follow the point.
      result += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
  } else {
    result += digits.substr(0, 1);
    if (digits.size() > 1) result += "." + digits.substr(1);
    result += "E" + std::to_string(exponent);
  }
  return result;
}

// `code` may be overwritten even when the result is 0, so it means something only after a non-zero
// result.
size_t Utf8Sequence(std::string_view text, char32_t& code) {
  if (text.empty()) return 0;
  const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  size_t length = 1;
  code = lead;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(k) & 0x3F);
  }
  // Indexed by length, the least code point that needs that many bytes: E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace orv
