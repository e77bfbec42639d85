/*
 * Tests a bounded store of output lines that keeps the first line of a run apart as its head and,
 * of those after it, the latest few. Lines after the head are numbered from 0 and keep their
 * numbers as older ones drop out, so the range from FirstKept up to but not including End covers
 * what can still be read.
 */
#include "playback/OutputTail.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orv {
namespace {

std::vector<std::string> Kept(const OutputTail& tail) {
  std::vector<std::string> lines;
  for (uint64_t number = tail.FirstKept(); number < tail.End(); ++number) {
    lines.push_back(tail.Line(number));
  }
  return lines;
}

struct TailCase {
  const char* name;
  int lines;  // after the command line
  uint64_t left_out;
  std::vector<std::string> kept;
};

class OutputTailTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(OutputTailTest, KeepsTheCommandLineAndTheLatestLines) {
  OutputTail tail(3);
  tail.Add("commandline");
  for (int i = 0; i < GetParam().lines; ++i) tail.Add("line " + std::to_string(i));
  EXPECT_EQ(tail.Head(), "commandline");
  EXPECT_EQ(tail.LeftOut(), GetParam().left_out);
  // End counts dropped lines too but not the head: with room for 3, 100000 lines leave numbers
  // 99997 to 99999 and a LeftOut of 99997.
  EXPECT_EQ(tail.End(), static_cast<uint64_t>(GetParam().lines));
  EXPECT_EQ(Kept(tail), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OutputTailTest,
    ::testing::Values(TailCase{"OnlyTheCommandLine", 0, 0, {}},
                      TailCase{"FewerThanKept", 2, 0, {"line 0", "line 1"}},
                      TailCase{"ExactlyKept", 3, 0, {"line 0", "line 1", "line 2"}},
                      TailCase{"OneMore", 4, 1, {"line 1", "line 2", "line 3"}},
                      TailCase{"Many", 100000, 99997, {"line 99997", "line 99998", "line 99999"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OutputTailTest, ClearStartsANewRunWhoseFirstLineIsTheHead) {
  OutputTail tail(2);
  tail.Add("first run");
  // Overfills the tail, so a line has been dropped before Clear and the later LeftOut of 0 shows
  // that the count restarts.
  for (const char* line : {"a", "b", "c"}) tail.Add(line);
  tail.Clear();
  EXPECT_FALSE(tail.Head().has_value());
  EXPECT_EQ(tail.End(), 0u);
  tail.Add("");  // an empty command line is still the head
  tail.Add("x");
  EXPECT_EQ(tail.Head(), "");
  EXPECT_EQ(tail.LeftOut(), 0u);
  EXPECT_EQ(Kept(tail), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace orv
