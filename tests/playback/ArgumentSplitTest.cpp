/*
 * Pins down how SplitArguments cuts a command line into arguments, and checks that JoinArguments
 * quotes and escapes a list so that splitting gives the same list back.
 */
#include "playback/ArgumentSplit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(SplitArgumentsTest, FollowsTheWindowsRules) {
  EXPECT_THAT(SplitArguments("\"/m/Egy film.avi\" -sub \"/m/Egy film.srt\" -fs"),
              ElementsAre("/m/Egy film.avi", "-sub", "/m/Egy film.srt", "-fs"));
  EXPECT_THAT(SplitArguments("D:\\x.avi  -vf scale=640:272,expand=563:422"),
              ElementsAre("D:\\x.avi", "-vf", "scale=640:272,expand=563:422"));
  EXPECT_THAT(SplitArguments("a -aop \"list=volume:volume=80\""),
              ElementsAre("a", "-aop", "list=volume:volume=80"));
  EXPECT_THAT(SplitArguments("-font \"arial.ttf\""), ElementsAre("-font", "arial.ttf"));
  EXPECT_THAT(SplitArguments("a\\\"b"), ElementsAre("a\"b"));
  // Backslashes pair up only in front of a quote: here two become one and the quote opens a quoted
  // part, while the odd one in the next case makes the quote literal.
  EXPECT_THAT(SplitArguments("a\\\\\"b c\""), ElementsAre("a\\b c"));
  EXPECT_THAT(SplitArguments("a\\\\\\\"b"), ElementsAre("a\\\"b"));
  EXPECT_THAT(SplitArguments("C:\\dir\\ x"), ElementsAre("C:\\dir\\", "x"));
  EXPECT_THAT(SplitArguments("\"\" x"), ElementsAre("", "x"));
  // A doubled quote inside quotes stands for one quote and the quoted part goes on; the quote
  // after b closes it, so the space separates c.
  EXPECT_THAT(SplitArguments("\"a\"\"b\" c"), ElementsAre("a\"b", "c"));
  EXPECT_THAT(SplitArguments("x\"y z\"w"), ElementsAre("xy zw"));
  EXPECT_THAT(SplitArguments("\t a\t\tb  "), ElementsAre("a", "b"));
  EXPECT_THAT(SplitArguments("\"unclosed arg"), ElementsAre("unclosed arg"));
  EXPECT_THAT(SplitArguments(""), ElementsAre());
}

TEST(JoinArgumentsTest, SplitsBackToTheSameArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"/m/a.avi", "-fs"},
      {"/m/a b.avi", "-sub", "/m/a b.srt"},
      {"", "x"},
      {"quote\"inside", "tab\there"},
      {"C:\\dir with space\\", "\\\\server\\share"},
      {"ends\\\\", "a\\\"b", "\"\""},
  };
  for (const auto& arguments : cases) {
    EXPECT_THAT(SplitArguments(JoinArguments(arguments)), ElementsAreArray(arguments));
  }
  // Only the argument that holds a space gets quotes.
  EXPECT_EQ(JoinArguments({"/m/a b.avi", "-vf", "pp"}), "\"/m/a b.avi\" -vf pp");
}

}  // namespace
}  // namespace orv
