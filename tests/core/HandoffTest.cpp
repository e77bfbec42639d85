/*
 * Follows a hand-off from one program start to a running copy without any real channel between
 * them. Arguments are anchored to a folder, joined into one line, split again and stripped of
 * switches; the receiver then turns the resulting files into calls on the window. The text
 * functions are tested as tables of input and expected tokens, with joining and splitting held to
 * be exact inverses. The receiver runs against a fake window that logs its calls, so the order of
 * actions is part of what is checked. A request is read first, which settles the answer, and
 * carried out afterwards, whole or in parts.
 */
#include "core/Handoff.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "util/System.h"
#include "util/Utils.h"

namespace orv {
namespace {

using Strings = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string text;
  Strings tokens;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheTokens) {
  EXPECT_EQ(SplitCommandLine(GetParam().text), GetParam().tokens);
}

// Outside quotes only a blank ends a word: "a\tb c" gives two tokens, the first with its tab.
// Controls are dropped only at a token's edges, and a backslash never escapes a quote.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommandLineTest,
    ::testing::Values(
        // Quotes group only at a token's start; elsewhere they are characters.
        SplitCase{"QuotesInsideWordsAreKept",
                  "plain \"a stretch\" mid\"dle last\"",
                  {"plain", "a stretch", "mid\"dle", "last\""}},
        SplitCase{"BlanksAndControlsAroundAreDropped", "\t\r\n  a   b \x01\x7f", {"a", "b"}},
        SplitCase{"TabInsideAWordIsKept", "a\tb c", {"a\tb", "c"}},
        SplitCase{"AfterAClosingQuoteANewTokenStarts", "\"a b\"c", {"a b", "c"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "x \"a b", {"x", "a b"}},
        SplitCase{"EmptyQuotesGiveNothing", "x \"\" y", {"x", "y"}},
        SplitCase{"QuotedEdgesKeepTheirBlanksAndTabs", "\"\ta \" \" b\t\"", {"\ta ", " b\t"}},
        // Bytes from 0x80 up are not control characters, whatever the encoding.
        SplitCase{"BytesThatAreNotUtf8", "\xe9t\xe9 \xff\xa0", {"\xe9t\xe9", "\xff\xa0"}},
        SplitCase{"NothingButBlanks", " \t ", {}},
        SplitCase{"BackslashesAreCharacters", "C:\\a\\\" b\\", {"C:\\a\\\"", "b\\"}}),
    [](const auto& row) { return std::string(row.param.name); });

struct DropCase {
  const char* name;
  Strings list;
  PathStyle style;
  Strings left;
};

class DropSwitchesTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropSwitchesTest, LeavesTheFiles) {
  EXPECT_EQ(DropSwitches(GetParam().list, GetParam().style), GetParam().left);
}

// The first entry is the program and goes whatever it looks like. On POSIX a leading slash is
// ambiguous: "/b" goes as a switch, while a second slash, as in "/m/a.avi", or a blank, as in "/x
// y", makes it a file.
INSTANTIATE_TEST_SUITE_P(
    Lists, DropSwitchesTest,
    ::testing::Values(
        DropCase{"Empty", {}, PathStyle::kPosix, {}},
        DropCase{"ProgramOnly", {"/usr/bin/orv"}, PathStyle::kPosix, {}},
        DropCase{"SwitchBeforeTheFile",
                 {"orv", "/start", "a.avi", "-START"},
                 PathStyle::kPosix,
                 {"a.avi"}},
        DropCase{"AbsolutePathsStayOnPosix",
                 {"orv", "/m/a.avi", "/b", "/x y", "-q", "c"},
                 PathStyle::kPosix,
                 {"/m/a.avi", "/x y", "c"}},
        DropCase{"SlashIsAlwaysASwitchOnWindows",
                 {"orv.exe", "/m/a.avi", "C:\\a.avi"},
                 PathStyle::kWindows,
                 {"C:\\a.avi"}},
        DropCase{"OrderIsKept", {"orv", "b", "-x", "a", "c"}, PathStyle::kPosix, {"b", "a", "c"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Splitting gives "C:\\Program", "Files\\orv.exe", "/start" and "a.avi". Only the first token is
// dropped as the program, so the rest of its path passes for a file. This is why a path with a
// blank has to be quoted by the sender.
TEST(HandoffSplitTest, AnUnquotedProgramPathWithABlankLeavesItsSecondHalfAsTheFirstFile) {
  EXPECT_EQ(DropSwitches(SplitCommandLine("C:\\Program Files\\orv.exe /start a.avi"),
                         PathStyle::kWindows),
            (Strings{"Files\\orv.exe", "a.avi"}));
}

// A hand-off of many names: each token must not cost a copy of the whole rest, or a long
// line takes minutes (hours for this one) where it should take milliseconds.
TEST(HandoffSplitTest, TwoHundredThousandNamesComeBackWholeWithoutHanging) {
  Strings arguments{"orv"};
  for (int i = 0; i < 200000; ++i) {
    arguments.push_back("/home/user/a folder with a long name/film " + std::to_string(i) + ".avi");
  }
  // The promise is shared and the arguments are copied into the thread, because after a timeout
  // the test returns while the thread is still running. References to locals would then dangle.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> result = done->get_future();
  // Detached rather than started with std::async, whose future would wait for the work in its
  // destructor and so hang the test that is meant to report the hang.
  std::thread([arguments, done] {
    const std::optional<std::string> text = JoinCommandLine(arguments);
    // A refused join counts as false here, and the comparison is made in the thread too, so only a
    // bool has to cross over.
    done->set_value(text && SplitCommandLine(*text) == arguments);
  }).detach();
  // Far beyond what one pass takes on the busiest machine.
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "still splitting after a minute";
  EXPECT_TRUE(result.get());
}

class JoinCommandLineTest : public ::testing::TestWithParam<Strings> {};

// The invariant between sender and receiver: whatever JoinCommandLine agrees to write,
// SplitCommandLine reads back byte for byte.
TEST_P(JoinCommandLineTest, SplitsBackUnchanged) {
  const std::optional<std::string> text = JoinCommandLine(GetParam());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(SplitCommandLine(*text), GetParam()) << *text;
}

// These need care in the choice of quoting. A leading tab, a trailing blank or a leading control
// byte would be lost without quotes, a quote inside a word without blanks can stay bare, and a
// backslash at the end of a quoted name must not swallow the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Arguments, JoinCommandLineTest,
    ::testing::Values(Strings{"/usr/bin/orv"}, Strings{"/opt/my orv/orv", "/m/a b.avi"},
                      Strings{"orv", "\tleading tab.avi", "trailing blank ", "in\tside", "\x01x"},
                      Strings{"orv", "say\"cheese\".avi", "back\\slash\\", "dir with\\"},
                      Strings{"orv", "\xe9t\xe9 \xff.avi", "-start", "/start", "-dash.avi"}));

// Each of these has no spelling in the split rules: empty quotes give no token, a name with both a
// blank and a quote would end its group at the inner quote, and a leading quote would open a
// group. Refusing keeps a wrong file name from being handed over.
TEST(JoinCommandLineRefusalTest, RefusesWhatCannotComeBackUnchanged) {
  for (const Strings& arguments :
       {Strings{"orv", ""}, Strings{"orv", "a \"b\".avi"}, Strings{"orv", "\"quoted\".avi"}}) {
    EXPECT_EQ(JoinCommandLine(arguments), std::nullopt) << arguments.back();
  }
}

TEST(AnchorRelativePathsTest, MakesRelativeFilesAbsoluteAndLeavesTheRest) {
  // The program's own name stays relative, as do switches and anything with a URL scheme; only the
  // file names gain the folder.
  EXPECT_EQ(AnchorRelativePaths({"orv", "a b.avi", "/m/c.avi", "-start", "/start", "dvd://1",
                                 "http://h/x", "sub/d.avi"},
                                "/home/u", PathStyle::kPosix),
            (Strings{"orv", "/home/u/a b.avi", "/m/c.avi", "-start", "/start", "dvd://1",
                     "http://h/x", "/home/u/sub/d.avi"}));
  // A file opened from the desktop's file manager arrives with its drive.
  EXPECT_EQ(AnchorRelativePaths({"C:\\Program Files\\orv.exe", "Z:\\media\\b.avi", "c.avi",
                                 "\\\\srv\\share\\d.avi", "/start", "D:e.avi"},
                                "C:\\work", PathStyle::kWindows,
                                [](std::string_view) -> std::string { return "D:\\films"; }),
            (Strings{"C:\\Program Files\\orv.exe", "Z:\\media\\b.avi", "C:\\work\\c.avi",
                     "\\\\srv\\share\\d.avi", "/start", "D:\\films\\e.avi"}));
}

// Records what the receiver asks of the window, in order.
class FakeHandoffView : public HandoffView {
 public:
  // Tests set these before the receiver runs; nullopt means that the option could not be read.
  std::optional<bool> one_instance = true;
  bool auto_start = false;
  bool playing = false;
  bool playlist_visible = false;
  // Only actions are logged. The const questions leave no trace, so the receiver may ask them in
  // any order or number without breaking a test.
  Strings calls;

  std::optional<bool> OneInstanceOnly() const override { return one_instance; }
  bool AutoStartCmdLine() const override { return auto_start; }
  void BringToFront() override { calls.push_back("front"); }
  bool Playing() const override { return playing; }
  void Stop() override { calls.push_back("stop"); }
  bool IsPlaylistFile(const std::string& path) const override {
    return path.ends_with(".m3u") || path.ends_with(".MPL");
  }
  void LoadPlaylist(const std::string& path) override { calls.push_back("load " + path); }
  bool PlaylistVisible() const override { return playlist_visible; }
  void TogglePlaylistPanel() override {
    // The state really flips, so a receiver that asks again in a later part sees the panel open
    // and does not toggle it shut.
    playlist_visible = !playlist_visible;
    calls.push_back("toggle");
  }
  void SetMediaFile(const std::string& path) override { calls.push_back("file " + path); }
  void ClearPlaylist() override { calls.push_back("clear"); }
  // One entry for each call, not for each file, which makes the bounds of every slice visible. The
  // names are copied because the span is only borrowed for the call.
  void AddPlaylistFiles(std::span<const std::string> files) override {
    std::string call = "add";
    for (const std::string& file : files) call += " " + file;
    calls.push_back(call);
  }
  void ReportRefusedFiles() override { calls.push_back("refused"); }
  void SetStartPending() override { calls.push_back("pending"); }
  void Start() override { calls.push_back("start"); }
  void ShowErrorBox(const std::string& text) override { calls.push_back("error " + text); }
};

TEST(HandoffQueryTest, AnswersTheOptionAndNoWhenItCannotBeRead) {
  FakeHandoffView view;
  const HandoffReceiver receiver(view);
  EXPECT_EQ(receiver.AnswerQuery(), 1);
  view.one_instance = false;
  EXPECT_EQ(receiver.AnswerQuery(), 0);
  view.one_instance = std::nullopt;
  EXPECT_EQ(receiver.AnswerQuery(), 0);
  // Asking must not disturb the window, whatever the answer.
  EXPECT_THAT(view.calls, testing::IsEmpty());
}

// The three flags are the window's state before the hand-off, in the order playing, playlist
// visible, auto start; calls is the full log expected afterwards.
struct ReceiveCase {
  const char* name;
  std::string block;
  bool playing;
  bool playlist_visible;
  bool auto_start;
  Strings calls;
};

class HandoffCommandLineTest : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(HandoffCommandLineTest, AnswersYesAndActs) {
  const ReceiveCase& row = GetParam();
  FakeHandoffView view;
  view.playing = row.playing;
  view.playlist_visible = row.playlist_visible;
  view.auto_start = row.auto_start;
  HandoffReceiver receiver(view);
  const HandoffReceiver::Request request =
      HandoffReceiver::ReadRequest({row.block, 0}, PathStyle::kPosix);
  // The answer is fixed by reading alone, before the window is touched. Even a block without files
  // is answered yes, since it could be read.
  EXPECT_EQ(request.answer, 1);
  receiver.Carry(request);
  EXPECT_EQ(view.calls, row.calls);
}

// Two files add the playlist steps between "file" and "pending", and "toggle" comes only if the
// panel was hidden. A single file leaves the playlist as it was.
INSTANTIATE_TEST_SUITE_P(
    Blocks, HandoffCommandLineTest,
    ::testing::Values(ReceiveCase{"OneQuotedFileGoesToTheFileBoxOnly",
                                  "/usr/bin/orv \"/m/a b.avi\"",
                                  false,
                                  false,
                                  false,
                                  {"front", "file /m/a b.avi", "pending"}},
                      ReceiveCase{"TwoFilesFillThePlaylistAndShowIt",
                                  "orv /m/a.avi /m/b.avi",
                                  false,
                                  false,
                                  false,
                                  {"front", "file /m/a.avi", "clear", "add /m/a.avi /m/b.avi",
                                   "refused", "toggle", "pending"}},
                      ReceiveCase{"APlaylistFileIsLoadedAndTheRestIgnored",
                                  "orv /m/list.m3u /m/b.avi",
                                  false,
                                  true,
                                  false,
                                  {"front", "load /m/list.m3u", "pending"}},
                      ReceiveCase{"TheStartSwitchIsDroppedAndDoesNotStart",
                                  "orv /start /m/a.avi",
                                  false,
                                  false,
                                  false,
                                  {"front", "file /m/a.avi", "pending"}},
                      ReceiveCase{"APlayingPlayerIsStoppedAndTheStartWaits",
                                  "orv /m/a.avi",
                                  true,
                                  false,
                                  false,
                                  {"front", "stop", "file /m/a.avi", "pending"}},
                      ReceiveCase{"AutoStartStarts",
                                  "orv /m/a.avi",
                                  false,
                                  true,
                                  true,
                                  {"front", "file /m/a.avi", "pending", "start"}},
                      ReceiveCase{
                          "NoFilesLeavesTheWindowAlone", "orv -start /x", false, false, true, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// A long list goes in a slice of rows per part, in order. The window comes forward, shows the
// playlist and makes the start pending in the first part (a stopped player that ends
// meanwhile starts the list), and starts only once the last row is in.
TEST(HandoffCommandLineTest, ALongListGoesInPartsAndStartsAfterTheLast) {
  constexpr size_t kPart = HandoffReceiver::kRowsPerPart;
  std::string block = "orv";
  Strings names;
  // Two full slices and one row over, so that a first, a full middle and a short last part all
  // occur.
  for (size_t i = 0; i < 2 * kPart + 1; ++i) {
    names.push_back("/m/" + std::to_string(i) + ".avi");
    block += " " + names.back();
  }
  FakeHandoffView view;
  view.auto_start = true;
  view.playing = true;
  HandoffReceiver receiver(view);
  HandoffReceiver::Request request = HandoffReceiver::ReadRequest({block, 0}, PathStyle::kPosix);
  std::vector<Strings> parts;
  // CarryPart keeps its progress in the request and returns true with the last part. The limit of
  // ten ends the loop if it never does.
  for (bool done = false; !done && parts.size() < 10;) {
    done = receiver.CarryPart(request);
    parts.push_back(view.calls);
    // Emptied after each part, so that an entry shows what that part alone did.
    view.calls.clear();
  }
  ASSERT_EQ(parts.size(), 3u);
  const auto slice = [&](size_t first, size_t count) {
    std::string call = "add";
    for (size_t i = first; i < first + count; ++i) call += " " + names[i];
    return call;
  };
  // The player is stopped before the old list is cleared, and "pending" is set although most rows
  // are still to come.
  EXPECT_EQ(parts[0], (Strings{"front", "stop", "file /m/0.avi", "clear", slice(0, kPart), "toggle",
                               "pending"}));
  EXPECT_EQ(parts[1], (Strings{slice(kPart, kPart)}));
  // Refused files are reported once for the whole list, so this waits for the last row; in a
  // hand-off of one part it comes before "toggle".
  EXPECT_EQ(parts[2], (Strings{slice(2 * kPart, 1), "refused", "start"}));
}

TEST(HandoffCommandLineTest, AnUnreadableBlockIsAnsweredNoAndShowsTheSystemsText) {
  FakeHandoffView view;
  HandoffReceiver receiver(view);
  // No text but an error code: the request carries the failure along, so that Carry can still show
  // it.
  const HandoffReceiver::Request request =
      HandoffReceiver::ReadRequest({std::nullopt, kErrorNotFound});
  EXPECT_EQ(request.answer, 0);
  receiver.Carry(request);
  // The error box is the only call; the window is not brought forward and no file is touched.
  ASSERT_EQ(view.calls.size(), 1u);
#ifdef _WIN32
  EXPECT_EQ(view.calls[0], "error " + SystemErrorText(ERROR_FILE_NOT_FOUND));
  // Without this, an empty system text would match itself in the line above and pass.
  EXPECT_GT(view.calls[0].size(), std::string("error ").size());
#else
  EXPECT_THAT(view.calls[0], testing::StartsWith("error No such file"));
#endif
}

}  // namespace
}  // namespace orv
