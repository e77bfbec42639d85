/*
 * Checks the small text helpers: cutting and replacing text, looking an entry up in a list,
 * wording system errors, recognising media addresses, and splitting or quoting command lines. The
 * tests share no state, and the larger ones walk a table of inputs and expected results, printing
 * the input when a row fails. System error texts are tested per platform: under Windows against
 * FormatMessageW called directly, elsewhere against strerror.
 */
#include "util/Utils.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(CutTokenTest, TakesTheTextBeforeTheFirstSeparator) {
  std::string priorities = "Alacsony,Normál alatt,Normál,Normál felett,Magas";
  EXPECT_EQ(CutToken(priorities, ','), "Alacsony");
  EXPECT_EQ(priorities, "Normál alatt,Normál,Normál felett,Magas");

  // Without a separator the whole text is the token and the source is left empty, so a loop that
  // cuts until nothing remains also gets the last entry.
  std::string single = "Magas";
  EXPECT_EQ(CutToken(single, ','), "Magas");
  EXPECT_EQ(single, "");

  std::string empty;
  EXPECT_EQ(CutToken(empty, ','), "");

  std::string padded = " a , b";
  EXPECT_EQ(CutToken(padded, ','), " a ");
  EXPECT_EQ(padded, " b");
}

TEST(ReplaceAllTest, NeverRescansWhatItInserted) {
  std::string text = "one\\ntwo\\nthree";
  ReplaceAll(text, "\\n", "\n");
  EXPECT_EQ(text, "one\ntwo\nthree");

  // The replacement contains the search text, so a search resumed inside it would find a new match
  // after every insertion and not end.
  std::string doubled = "abca";
  ReplaceAll(doubled, "a", "aa");
  EXPECT_EQ(doubled, "aabcaa");

  std::string marker = "%l and %l";
  ReplaceAll(marker, "%l", "x%ly");
  EXPECT_EQ(marker, "x%ly and x%ly");

  // An empty search text would match at every position; it has to leave the text alone. The "B"
  // row shows that case counts here, unlike in IsInList.
  std::string unchanged = "abc";
  ReplaceAll(unchanged, "", "x");
  EXPECT_EQ(unchanged, "abc");
  ReplaceAll(unchanged, "B", "x");
  EXPECT_EQ(unchanged, "abc");
}

// An empty item matches only an empty entry closed by a separator: the gap in ".MPL;;.M3U" counts,
// the end of ".MPL;.M3U;" does not. Blanks belong to the entry, and a line break divides entries
// as a semicolon does.
TEST(IsInListTest, MatchesWholeEntriesIgnoringCase) {
  const struct {
    const char* item;
    const char* list;
    bool found;
  } cases[] = {
      {".M3U", ".MPL;.M3U", true},    {".m3u", ".MPL;.M3U", true},
      {".M3", ".MPL;.M3U", false},    {"", ".MPL;.M3U", false},
      {"", ".MPL;;.M3U", true},       {"", ".MPL;.M3U;", false},
      {".M3U", ".MPL; .M3U", false},  {".ZIP", ".SRT;.SUB;.TXT;.ZIP;.VOB", true},
      {".TXT", ".SRT\r\n.TXT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsInList(c.item, c.list), c.found) << c.item << " in " << c.list;
  }
}

#ifdef _WIN32
// The system's own sentence for a GetLastError code, as FormatMessageW words it, in UTF-8.
std::string FormatMessageText(DWORD code) {
  wchar_t text[512];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, 512, nullptr);
  // 512 UTF-16 units take at most three bytes each in UTF-8, 1536 in all, so this buffer holds the
  // longest text.
  char utf8[2048];
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8,
                                       sizeof utf8, nullptr, nullptr);
  return std::string(utf8, static_cast<size_t>(size));
}

TEST(SystemErrorTextTest, GivesTheSystemSentenceWithItsLineBreak) {
  for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION}) {
    const std::string text = SystemErrorText(static_cast<int>(code));
    EXPECT_EQ(text, FormatMessageText(code));
    EXPECT_TRUE(text.size() > 2 && text.ends_with("\r\n")) << text;
  }
  // Insert markers stay as they stand instead of being filled with whatever lies around.
  const std::string with_insert = SystemErrorText(ERROR_BAD_EXE_FORMAT);
  EXPECT_NE(with_insert.find("%1"), std::string::npos) << with_insert;
  EXPECT_EQ(SystemErrorText(0x3FFFFFFF), "");
  EXPECT_EQ(SystemErrorText(-1), "");
}
#else
TEST(SystemErrorTextTest, GivesTheSystemSentenceWithALineBreak) {
  // strerror gives its sentence without a line break, so the expected text adds one.
  EXPECT_EQ(SystemErrorText(ENOENT), std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(SystemErrorText(99999), "");
  EXPECT_EQ(SystemErrorText(-1), "");
}
#endif

TEST(CommandProgramPathTest, TakesTheProgramOutOfAShellCommand) {
  // Leading blanks are skipped. A quoted program loses its quotes when arguments follow but keeps
  // them when it stands alone, and a quote that is not closed gives an empty path.
  const struct {
    const char* command;
    const char* path;
  } cases[] = {
      {"  \"C:\\Program Files\\orv.exe\" \"%1\"", "C:\\Program Files\\orv.exe"},
      {"C:\\orv\\orv.exe \"%1\"", "C:\\orv\\orv.exe"},
      {"\"C:\\orv\\orv.exe\"", "\"C:\\orv\\orv.exe\""},
      {"\"C:\\Program Files\\orv.exe", ""},
      {"  orv.exe  ", "orv.exe"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandProgramPath(c.command), c.path) << c.command;
}

TEST(IsUrlTest, KnowsTheStreamSchemesOnly) {
  for (const char* url : {"http://a/b", "HTTP://a", "ftp://x", "mms://x", "rtsp://x", "rtp://x"}) {
    EXPECT_TRUE(IsUrl(url)) << url;
  }
  for (const char* other :
       {"dvd://1", "https://a", "file:///a", "/home/a.avi", "http:/a", "xhttp://a", ""}) {
    EXPECT_FALSE(IsUrl(other)) << other;
  }
}

TEST(IsDvdMediaTest, KnowsTheTitleFormWhateverItsCase) {
  EXPECT_TRUE(IsDvdMedia("dvd://2"));
  EXPECT_TRUE(IsDvdMedia("DVD://"));
  EXPECT_FALSE(IsDvdMedia("dvd:/2"));
  EXPECT_FALSE(IsDvdMedia("/media/dvd://2"));
}

TEST(QuotePathTest, QuotesTextWithABlankAndKeepsItOneArgument) {
  // Backslashes are doubled only before a quote, either one in the text or the closing one. In
  // a\"b c the single backslash becomes two and the quote gets one of its own, which makes three
  // before it.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"C:\\My Movies\\a.avi", "\"C:\\My Movies\\a.avi\""},
      {"/home/a.avi", "/home/a.avi"},
      {"C:\\dir\\", "C:\\dir\\"},  // backslashes before no quote are plain
      {"", ""},
      {"a\tb", "\"a\tb\""},  // a tab separates arguments as a blank does
      // A closing quote after a backslash would be a literal one.
      {"C:\\My DVD\\", "\"C:\\My DVD\\\\\""},
      {"\"a b\"", "\"\\\"a b\\\"\""},
      {"a\"b", "a\\\"b"},
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
      {"line\nfeed", "line\nfeed"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotePath(c.text), c.quoted) << c.text;
  // The second argument forces quotes where no blank asks for them. An empty text then becomes a
  // pair of quotes and still counts as an argument, whereas QuotePath leaves it empty.
  EXPECT_EQ(QuoteArgument("arial.ttf", true), "\"arial.ttf\"");
  EXPECT_EQ(QuoteArgument("", true), "\"\"");
}

}  // namespace
}  // namespace orv
