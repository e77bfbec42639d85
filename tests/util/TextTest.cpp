/*
 * Checks line splitting and the conversion between numbers and text, with tables of input and
 * expected output. The parsers must accept the whole text or return nullopt, so stray spaces and
 * trailing characters are refused. The last test joins both directions by parsing what was
 * formatted.
 */
#include "util/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;

TEST(SplitLinesTest, AcceptsEveryLineEndAndAddsNoLineForTheLastBreak) {
  EXPECT_THAT(SplitLines("a\r\nb\nc\rd"), ElementsAre("a", "b", "c", "d"));
  EXPECT_THAT(SplitLines("a\r\n"), ElementsAre("a"));
  // A break ends a line and does not start one: the second CR LF ends an empty line, and nothing
  // follows it.
  EXPECT_THAT(SplitLines("a\r\n\r\n"), ElementsAre("a", ""));
  EXPECT_THAT(SplitLines("\n\n"), ElementsAre("", ""));
  EXPECT_THAT(SplitLines(""), ElementsAre());
  // The explicit length 3 keeps the NUL in the text; it is ordinary content, not an end.
  EXPECT_THAT(SplitLines(std::string("x\0y", 3)), ElementsAre(std::string("x\0y", 3)));
}

TEST(ParseIntegerTest, ReadsDecimalAndTheTwoHexadecimalForms) {
  const struct {
    const char* text;
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is out
    // of range and refused.
    std::optional<int> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-5", -5},
      {"+7", 7},
      {"0x20", 32},
      {"0X20", 32},
      {"$20", 32},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"true", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

TEST(ParseFloatTest, UsesThePointWhateverTheLocale) {
  EXPECT_EQ(ParseFloat("3"), 3.0);
  EXPECT_EQ(ParseFloat("-0.3"), -0.3);
  EXPECT_EQ(ParseFloat("+1.5"), 1.5);
  EXPECT_EQ(ParseFloat("1E-7"), 1e-7);
  EXPECT_EQ(ParseFloat("2,5"), std::nullopt);
  EXPECT_EQ(ParseFloat(""), std::nullopt);
  EXPECT_EQ(ParseFloat("inf"), std::nullopt);
  EXPECT_EQ(ParseFloat("nan"), std::nullopt);
  // Too large for a double: refused rather than turned into infinity.
  EXPECT_EQ(ParseFloat("1e999"), std::nullopt);
  EXPECT_EQ(ParseFloat("++1"), std::nullopt);
}

TEST(FormatFloatTest, WritesTheShortestFormWithFifteenDigits) {
  const struct {
    double value;
    // Rounding to fifteen digits hides binary noise: 0.1 + 0.2 is slightly above 0.3 but prints as
    // 0.3. Negative zero loses its sign.
    const char* text;
  } cases[] = {
      {3, "3"},
      {1.6, "1.6"},
      {8 * 0.2 + 1, "2.6"},
      {-3 * 0.1, "-0.3"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {0.00001, "0.00001"},
      {0.000001, "1E-6"},
      {-1.25e-7, "-1.25E-7"},
      {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.value;
}

TEST(FormatFloatTest, ReadsBackToTheSameFifteenDigits) {
  // Each value has at most fifteen significant digits, so exact equality holds; 1.0 / 3 would not
  // survive.
  for (const double value : {1.6, 2.6, -12.0, 0.05, 3.14159265358979}) {
    EXPECT_EQ(ParseFloat(FormatFloat(value)), value) << value;
  }
}

}  // namespace
}  // namespace orv
