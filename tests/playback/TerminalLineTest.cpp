/*
 * Checks how raw terminal output is reduced to the text left visible, through CleanOutputLine on a
 * whole line and through TerminalLine, which takes bytes piece by piece with Append and yields the
 * result with Take. A table of raw and shown strings sets the rules, and the later tests hold the
 * piecewise path to them. A carriage return clears nothing by itself: the old text goes only when
 * new text follows, so a status line that ends in a return stays visible.
 */
#include "playback/TerminalLine.h"

#include <string>

#include <gtest/gtest.h>

namespace orv {
namespace {

// The name ends up in the test's name, so it must be unique and alphanumeric; raw is a std::string
// so that a case can hold a NUL byte.
struct LineCase {
  const char* name;
  std::string raw;
  std::string shown;
};

class CleanOutputLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CleanOutputLineTest, ShowsTheLineAsATerminalWould) {
  EXPECT_EQ(CleanOutputLine(GetParam().raw), GetParam().shown);
}

const std::string kStatus = "A:   1.2 V:   1.2 A-V:  0.000 ct:  0.000  30/ 30  0%  0%  0.2% 0 0 ";

// The byte that passes the limit is lost with the rest: 2500 bytes lose the first 2001 and keep
// 499.
INSTANTIATE_TEST_SUITE_P(
    Lines, CleanOutputLineTest,
    ::testing::Values(
        LineCase{"Plain", "Playing movie.avi.", "Playing movie.avi."}, LineCase{"Empty", "", ""},
        LineCase{"TrailingReturnKeepsTheLine", "ab\r", "ab"},
        LineCase{"ReturnLetsTheNextTextReplaceIt", "ab\rcd", "cd"},
        LineCase{"ShorterTextReplacesAll", "abcdef\rxy", "xy"},
        LineCase{"StatusRedrawnTwice", "V: 0.0 \x1b[J\rV: 0.1 \x1b[J\r", "V: 0.1 "},
        LineCase{"EraseAfterReturnKeepsTheLastStatus", "V: 0.0\r\x1b[J", "V: 0.0"},
        LineCase{"OnlyReturns", "\r\r", ""},
        LineCase{"ColourAndCursor", "\x1b[1;31mred\x1b[0m \x1b[2Kok\x1b[?25l", "red ok"},
        LineCase{"CharsetAndShortEscapes",
                 "\x1b(Babc\x1b"
                 "7de\x1b=",
                 "abcde"},
        LineCase{"TitleStringWithBell", "\x1b]0;window title\ashown", "shown"},
        LineCase{"TitleStringWithStringEnd", "\x1b]2;t\x1b\\shown", "shown"},
        LineCase{"OtherControlBytesDropped",
                 std::string("a\bb\ac\0d\x7f"
                             "e",
                             9),
                 "abcde"},
        LineCase{"TabsAndUtf8Stay", "x\ty \xc3\xa1rv\xc3\xadz", "x\ty \xc3\xa1rv\xc3\xadz"},
        LineCase{"UnfinishedEscapeAtTheEnd", "text\x1b[", "text"},
        LineCase{"LongLineKeepsItsTailPastTheLimit", std::string(2500, 'x'), std::string(499, 'x')},
        LineCase{"AtTheLimit", std::string(2000, 'y'), std::string(2000, 'y')},
        LineCase{"OnePastTheLimit", std::string(2001, 'z'), ""},
        LineCase{"ThousandStatusLinesLeaveTheLast",
                 [] {
                   // Each round adds 67 status bytes and 4 of erase and return, about 71,000 in
                   // all, far past the 2000-byte limit.
                   std::string raw;
                   for (int i = 0; i < 1000; ++i) raw += kStatus + "\x1b[J\r";
                   return raw + "A: 9.9 last\x1b[J\r";
                 }(),
                 "A: 9.9 last"}),
    [](const ::testing::TestParamInfo<LineCase>& row) { return std::string(row.param.name); });

TEST(TerminalLineTest, PiecesGiveTheSameLineAsTheWhole) {
  // Reads may cut an escape sequence, a status line or a multi-byte character anywhere.
  const std::string raw =
      "\x1b[1mbold\x1b[0m\r" + kStatus + "\x1b[J\r\x1b]0;t\a\xc3\xa1 " + kStatus + "\x1b[J\r";
  // Both ends are included, so an empty first or second piece is tried too.
  for (size_t cut = 0; cut <= raw.size(); ++cut) {
    TerminalLine line;
    line.Append(std::string_view(raw).substr(0, cut));
    line.Append(std::string_view(raw).substr(cut));
    EXPECT_EQ(line.Take(), CleanOutputLine(raw)) << "cut at " << cut;
  }
  EXPECT_EQ(CleanOutputLine(raw), "\xc3\xa1 " + kStatus);
}

TEST(TerminalLineTest, ALongRunAfterAShortLineFollowsTheByteRule) {
  TerminalLine line;
  line.Append(std::string(1500, 'a'));
  // The 1500 a's and the first 501 b's are dropped, which leaves 1000 - 501 = 499.
  line.Append(std::string(1000, 'b'));  // the line empties at byte 2001
  EXPECT_EQ(line.Take(), std::string(499, 'b'));
}

TEST(TerminalLineTest, TakeStartsAFreshLine) {
  TerminalLine line;
  line.Append("half an escape \x1b[3");
  line.Append("\r");
  EXPECT_EQ(line.Take(), "half an escape ");
  // Were the escape still open after Take, "1m" would complete it and only "next" would show.
  line.Append("1mnext");  // no longer inside the escape, nor after a return
  EXPECT_EQ(line.Take(), "1mnext");
}

}  // namespace
}  // namespace orv
