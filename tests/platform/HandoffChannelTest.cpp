#include "HandoffChannel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr HandoffMessages kMessages{0x80C8, 0x80C9};
#ifndef _WIN32
constexpr uid_t kNobody = 65534;
#endif

bool WaitReady(HandoffHandle handle, int milliseconds) {
#ifdef _WIN32
  return ::WaitForSingleObject(handle, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0;
#else
  pollfd wait{handle, POLLIN, 0};
  return ::poll(&wait, 1, milliseconds) == 1;
#endif
}

HandoffProcessId ThisProcess() {
#ifdef _WIN32
  return ::GetCurrentProcessId();
#else
  return static_cast<HandoffProcessId>(::getpid());
#endif
}

// The next message of `peer`, gathered as its bytes arrive; nullopt when the peer goes or
// falls silent.
std::optional<uint32_t> NextMessage(HandoffConnection& peer) {
  unsigned char bytes[4];
  size_t got = 0;
  while (got < sizeof bytes) {
    if (!WaitReady(peer.handle(), 5000)) return std::nullopt;
    const long n = peer.Receive(bytes + got, sizeof bytes - got);
    if (n < 0) return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return DecodeHandoffMessage(bytes);
}

// What a receiver saw of one sender: the messages, and the block's text when it was told
// to read it.
struct Heard {
  std::vector<uint32_t> messages;
  std::optional<std::string> block;
};

// Serves one sender on its own thread: answers the query with `query_answer`, and reads the
// block on the second message; silent when `answer` is false.
std::future<Heard> Serve(HandoffListener& listener, unsigned char query_answer,
                         bool answer = true) {
  return std::async(std::launch::async, [&listener, query_answer, answer] {
    Heard heard;
    // As the window does: the listener may wake it with nothing to take, and a peer that
    // says nothing (another copy checking whether anyone listens) is let go.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (heard.messages.empty() && Clock::now() < deadline) {
      if (!WaitReady(listener.handle(), 100)) continue;
      const std::unique_ptr<HandoffConnection> peer = listener.Accept();
      if (!peer) continue;
      while (const std::optional<uint32_t> message = NextMessage(*peer)) {
        heard.messages.push_back(*message);
        unsigned char reply = query_answer;
        if (*message == kMessages.command_line) {
          int error = 0;
          heard.block = ReadHandoffBlock(listener.folder(), peer->sender(), &error);
          reply = heard.block ? 1 : 0;
        }
        if (answer) peer->Answer(reply);
      }
    }
    return heard;
  });
}

class HandoffChannelTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  std::string folder_ = temp_.Path();
  std::string block_ = folder_ + HandoffBlockName(ThisProcess());

  // A hand-off to `listener` goes through and delivers its command line.
  void ExpectHandedOffTo(HandoffListener& listener) {
    auto heard = Serve(listener, 1);
    EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
              HandoffResult::kHandedOff);
    EXPECT_EQ(heard.get().block, "orv a");
  }
};

TEST_F(HandoffChannelTest, HandsEachTextOverExactlyAndRemovesTheBlockAfterTheAnswer) {
  auto listener = HandoffListener::Open(folder_);
  ASSERT_NE(listener, nullptr);
  // One listener serves one sender after another; names outside any single code page
  // arrive byte for byte.
  for (const std::string text :
       {"orv \"/m/a b.avi\"", "orv \"C:\\Filme\\Árvíztűrő tükörfúrógép\\日本語 ☃.avi\" b.avi",
        "orv \"/m/Ελληνικά Кириллица.mkv\""}) {
    auto heard = Serve(*listener, 1);
    EXPECT_EQ(HandOffCommandLine(folder_, text, kMessages, std::chrono::seconds(5)),
              HandoffResult::kHandedOff)
        << text;
    const Heard got = heard.get();
    EXPECT_THAT(got.messages, ::testing::ElementsAre(kMessages.query, kMessages.command_line));
    EXPECT_EQ(got.block, text);
    EXPECT_FALSE(fs::exists(block_));
  }
}

TEST_F(HandoffChannelTest, ARefusalLeavesNoBlock) {
  auto listener = HandoffListener::Open(folder_);
  auto heard = Serve(*listener, 0);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_THAT(heard.get().messages, ::testing::ElementsAre(kMessages.query));
  EXPECT_FALSE(fs::exists(block_));
}

TEST_F(HandoffChannelTest, ABlockThatCannotBeWrittenMeansANormalStartAndNoSecondMessage) {
  fs::create_directories(block_ + "/inside");  // not a file, and not removable as one
  auto listener = HandoffListener::Open(folder_);
  auto heard = Serve(*listener, 1);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_THAT(heard.get().messages, ::testing::ElementsAre(kMessages.query));
}

TEST_F(HandoffChannelTest, ASilentCopyIsGivenUpAfterTheLimit) {
  auto listener = HandoffListener::Open(folder_);
  auto heard = Serve(*listener, 1, false);
  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::milliseconds(300)),
            HandoffResult::kStartNormally);
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(250));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
  heard.get();
}

TEST_F(HandoffChannelTest, ACopyThatNeverTakesTheCallIsGivenUpAfterTheLimit) {
  auto listener = HandoffListener::Open(folder_);
  ASSERT_NE(listener, nullptr);
  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::milliseconds(300)),
            HandoffResult::kStartNormally);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
  EXPECT_FALSE(fs::exists(block_));
}

TEST_F(HandoffChannelTest, NoCopyMeansANormalStartAtOnceAndAnEndedCopyIsSucceeded) {
  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));

  // What a copy that ended leaves behind is no obstacle to the next one.
  HandoffListener::Open(folder_).reset();
  auto next = HandoffListener::Open(folder_);
  ASSERT_NE(next, nullptr);
  ExpectHandedOffTo(*next);
}

// A socket file outlives its process only where sockets are files.
#ifndef _WIN32
TEST_F(HandoffChannelTest, AStaleSocketMeansANormalStartAtOnce) {
  // What a killed copy leaves: the socket file, with nobody listening.
  const std::string path = folder_ + kHandoffSocketName;
  const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(dead, 1), 0);
  ::close(dead);
  ASSERT_TRUE(fs::exists(path));

  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
  // The next copy takes the name over and is heard.
  auto next = HandoffListener::Open(folder_);
  ASSERT_NE(next, nullptr);
  ExpectHandedOffTo(*next);
}

#endif

TEST_F(HandoffChannelTest, ASecondListenerIsRefusedWhileTheFirstLives) {
  auto first = HandoffListener::Open(folder_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(HandoffListener::Open(folder_), nullptr);
  // Another folder is another channel.
  TempFolder other;
  EXPECT_NE(HandoffListener::Open(other.Path()), nullptr);
  ExpectHandedOffTo(*first);
}

// Socket files, their owners and root's chown exist only on POSIX systems.
#ifndef _WIN32
TEST_F(HandoffChannelTest, ClosingLeavesASuccessorsSocketAlone) {
  auto first = HandoffListener::Open(folder_);
  ASSERT_NE(first, nullptr);
  // The file is taken away and replaced; the first copy's end does not remove the new one.
  ::unlink((folder_ + kHandoffSocketName).c_str());
  auto second = HandoffListener::Open(folder_);
  ASSERT_NE(second, nullptr);
  first.reset();
  EXPECT_TRUE(fs::exists(folder_ + kHandoffSocketName));
}

TEST_F(HandoffChannelTest, ASocketOfAnotherUserIsNotCalled) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give files away";
  auto listener = HandoffListener::Open(folder_);
  ASSERT_EQ(::chown((folder_ + kHandoffSocketName).c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_FALSE(WaitReady(listener->handle(), 0));
}
#endif

struct BlockCase {
  const char* name;
  int error;  // 0: the text up to the zero byte is read
};

class ReadHandoffBlockTest : public HandoffChannelTest,
                             public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ReadHandoffBlockTest, ReadsOnlyAPlainFileOfThisUser) {
  const std::string name = GetParam().name;
  if (name == "Plain" || name == "OfAnotherUser") {
    temp_.Write(HandoffBlockName(42), std::string("orv a\0rest", 10));
  }
#ifndef _WIN32
  if (name == "OfAnotherUser" && ::getuid() != 0) GTEST_SKIP() << "needs root";
  if (name == "OfAnotherUser") ::chown(temp_.File(HandoffBlockName(42)).c_str(), kNobody, 0);
  if (name == "Link")
    fs::create_symlink(temp_.Write("elsewhere", "orv a"), temp_.File("orv-ipc-42"));
#endif
  if (name == "Folder") fs::create_directory(temp_.File(HandoffBlockName(42)));
  if (name == "TooLarge") fs::resize_file(temp_.Write(HandoffBlockName(42), ""), 5 << 20);
  int error = 0;
  const std::optional<std::string> text = ReadHandoffBlock(folder_, 42, &error);
  if (GetParam().error == 0) {
    EXPECT_EQ(text, "orv a");
  } else {
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(error, GetParam().error);
  }
}

const BlockCase kBlockCases[] = {
    {"Plain", 0},
    {"Missing", ENOENT},
#ifndef _WIN32  // giving files away, and links any user may make, are POSIX matters
    {"OfAnotherUser", EACCES},
    {"Link", ELOOP},
#endif
    {"Folder", EACCES},
    {"TooLarge", EFBIG},
};

INSTANTIATE_TEST_SUITE_P(Blocks, ReadHandoffBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orv
