#include "platform/HandoffChannel.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <future>
#include <thread>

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

// How a receiver treats the command line.
enum class Reply {
  kAtOnce,  // takes the block and answers
  kSilent,  // neither takes the block nor answers
  kLate,    // takes the block, and answers only after the sender's limit
};

// Serves one sender on its own thread: answers the query with `query_answer`, and takes the
// block on the second message as `reply` says.
std::future<Heard> Serve(HandoffListener& listener, unsigned char query_answer,
                         Reply reply = Reply::kAtOnce) {
  return std::async(std::launch::async, [&listener, query_answer, reply] {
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
        unsigned char answer = query_answer;
        if (*message == kMessages.command_line) {
          if (reply == Reply::kSilent) continue;
          int error = 0;
          heard.block = TakeHandoffBlock(listener.folder(), peer->sender(), &error);
          answer = heard.block ? 1 : 0;
          if (reply == Reply::kLate) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        peer->Answer(answer);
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

TEST_F(HandoffChannelTest, ASilentCopyIsGivenUpAfterTheLimitAndFindsTheBlockWithdrawn) {
  auto listener = HandoffListener::Open(folder_);
  auto heard = Serve(*listener, 1, Reply::kSilent);
  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::milliseconds(300)),
            HandoffResult::kStartNormally);
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(250));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
  heard.get();
  // The files stay with the sender: a copy that comes to the block now finds nothing.
  int error = 0;
  EXPECT_EQ(TakeHandoffBlock(folder_, ThisProcess(), &error), std::nullopt);
  EXPECT_EQ(error, ENOENT);
}

// The files go to exactly one copy: a running copy that took the block has them, even when
// its answer comes after the sender's limit.
TEST_F(HandoffChannelTest, ACopyThatTookTheBlockButAnswersLateHasTheFiles) {
  auto listener = HandoffListener::Open(folder_);
  auto heard = Serve(*listener, 1, Reply::kLate);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::milliseconds(300)),
            HandoffResult::kHandedOff);
  EXPECT_EQ(heard.get().block, "orv a");
  EXPECT_FALSE(fs::exists(block_));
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

// A copy busy with many senders at once has a full queue for a moment; a sender calls again
// until its limit rather than opening a window of its own.
TEST_F(HandoffChannelTest, AFullQueueIsCalledAgainUntilTheCopyTakesTheCall) {
  const std::string path = folder_ + kHandoffSocketName;
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 0), 0);
  // Callers that fill the queue and are never taken.
  std::vector<int> waiting;
  for (;;) {
    const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      ::close(caller);
      break;
    }
    waiting.push_back(caller);
  }
  auto result = std::async(std::launch::async, [this] {
    return HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(20));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const int caller : waiting) ::close(caller);
  // The copy comes round to its queue: it takes the callers one by one, those that went
  // first, then the sender, which got its place meanwhile.
  std::optional<std::string> block;
  for (const auto deadline = Clock::now() + std::chrono::seconds(15);
       !block && Clock::now() < deadline;) {
    pollfd ready{listening, POLLIN, 0};
    if (::poll(&ready, 1, 100) != 1) continue;
    const int peer = ::accept(listening, nullptr, nullptr);
    unsigned char bytes[4];
    for (pollfd said{peer, POLLIN, 0};
         ::poll(&said, 1, 5000) == 1 && ::recv(peer, bytes, 4, MSG_WAITALL) == 4;) {
      if (DecodeHandoffMessage(bytes) == kMessages.command_line) {
        int error = 0;
        block = TakeHandoffBlock(folder_, ThisProcess(), &error);
      }
      const unsigned char yes = 1;
      ::send(peer, &yes, 1, MSG_NOSIGNAL);
    }
    ::close(peer);
  }
  EXPECT_EQ(result.get(), HandoffResult::kHandedOff);
  EXPECT_EQ(block, "orv a");
  ::close(listening);
}

// A copy in a process of its own, as a running copy is: how it spends the time before each
// of its answers.
enum class Pace {
  kWorks,          // keeps a processor busy for twice the limit, then answers and takes the block
  kSleeps,         // waits without running, and never answers
  kWorksForever,   // keeps a processor busy and never answers
};

struct PaceCase {
  const char* name;
  Pace pace;
  HandoffResult result;
  std::chrono::milliseconds longest;  // the sender's longest wait; its limit is 300 ms
  // The sender's wait, at least and less than.
  std::chrono::milliseconds at_least;
  std::chrono::milliseconds less_than;
};

class HandoffPaceTest : public HandoffChannelTest, public ::testing::WithParamInterface<PaceCase> {};

void Busy(std::chrono::milliseconds how_long) {
  for (const auto end = Clock::now() + how_long; Clock::now() < end;) {
  }
}

// Its answers are waited for while it is seen at work, whatever the machine's speed; one
// that does nothing for the limit is given up, and so is one still at work after the
// longest wait.
TEST_P(HandoffPaceTest, TheSenderWaitsWhileTheCopyIsAtWork) {
  const PaceCase& row = GetParam();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t copy = ::fork();
  ASSERT_GE(copy, 0);
  if (copy == 0) {
    // The copy listens itself: the sender watches the process that listens.
    auto listener = HandoffListener::Open(folder_);
    const char byte = listener ? 1 : 0;
    [[maybe_unused]] const ssize_t told = ::write(ready[1], &byte, 1);
    pollfd call{listener->handle(), POLLIN, 0};
    ::poll(&call, 1, 10000);
    const std::unique_ptr<HandoffConnection> peer = listener->Accept();
    while (peer && NextMessage(*peer)) {
      if (row.pace == Pace::kSleeps) ::sleep(10);
      if (row.pace == Pace::kWorksForever) Busy(std::chrono::seconds(10));
      Busy(std::chrono::milliseconds(600));
      int error = 0;
      TakeHandoffBlock(folder_, peer->sender(), &error);
      peer->Answer(1);
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  char listening = 0;
  ASSERT_EQ(::read(ready[0], &listening, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(listening, 1);

  const auto started = Clock::now();
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::milliseconds(300),
                               row.longest),
            row.result);
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, row.at_least);
  EXPECT_LT(waited, row.less_than);
  // Either the copy took the block, or the sender withdrew it.
  EXPECT_FALSE(fs::exists(block_));
  ::kill(copy, SIGKILL);
  ::waitpid(copy, nullptr, 0);
}

using std::chrono::milliseconds;
// A copy that slept through its ten seconds would answer after them.
const PaceCase kPaceCases[] = {
    {"Works", Pace::kWorks, HandoffResult::kHandedOff, milliseconds(60000), milliseconds(1200),
     milliseconds(60000)},
    {"Sleeps", Pace::kSleeps, HandoffResult::kStartNormally, milliseconds(60000),
     milliseconds(250), milliseconds(9000)},
    {"WorksForever", Pace::kWorksForever, HandoffResult::kStartNormally, milliseconds(2000),
     milliseconds(1900), milliseconds(9000)},
};

INSTANTIATE_TEST_SUITE_P(Copies, HandoffPaceTest, ::testing::ValuesIn(kPaceCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(HandoffChannelTest, ASocketOfAnotherUserIsNotCalled) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give files away";
  auto listener = HandoffListener::Open(folder_);
  ASSERT_EQ(::chown((folder_ + kHandoffSocketName).c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
  EXPECT_FALSE(WaitReady(listener->handle(), 0));
}
#endif

TEST(HandoffBlockSenderTest, ReadsTheProcessFromABlocksNameOnly) {
  EXPECT_EQ(HandoffBlockSender(HandoffBlockName(4242)), 4242u);
  EXPECT_EQ(HandoffBlockSender(HandoffBlockName(4294967295u)), 4294967295u);
  for (const char* other : {"orv-ipc-", "orv-ipc-12a", "orv-ipc-012", "orv-ipc-4294967296",
                            "orv-ipc--1", "orv.socket", "sub.srt", "x-orv-ipc-1"}) {
    EXPECT_EQ(HandoffBlockSender(other), std::nullopt) << other;
  }
}

#ifndef _WIN32
// A sender killed between writing its block and removing it leaves the block, with its file
// names, behind; the next copy to listen removes it. Blocks of live senders stay.
TEST_F(HandoffChannelTest, OpeningRemovesTheBlocksOfSendersThatNoLongerRun) {
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string stale = temp_.Write(HandoffBlockName(ended), "orv /m/secret.avi");
  const std::string live = temp_.Write(HandoffBlockName(ThisProcess()), "orv /m/a.avi");
  const std::string other = temp_.Write("orv-ipc-x", "");
  auto listener = HandoffListener::Open(folder_);
  ASSERT_NE(listener, nullptr);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
}
#endif

struct BlockCase {
  const char* name;
  int error;  // 0: the text up to the zero byte is read
};

class TakeHandoffBlockTest : public HandoffChannelTest,
                             public ::testing::WithParamInterface<BlockCase> {};

TEST_P(TakeHandoffBlockTest, TakesOnlyAPlainFileOfThisUserAndLeavesTheRestAlone) {
  const std::string name = GetParam().name;
  const std::string path = temp_.File(HandoffBlockName(42));
  if (name == "Plain" || name == "OfAnotherUser") {
    temp_.Write(HandoffBlockName(42), std::string("orv a\0rest", 10));
  }
#ifndef _WIN32
  if (name == "OfAnotherUser" && ::getuid() != 0) GTEST_SKIP() << "needs root";
  if (name == "OfAnotherUser") ::chown(path.c_str(), kNobody, 0);
  if (name == "Link") fs::create_symlink(temp_.Write("elsewhere", "orv a"), path);
#endif
  if (name == "Folder") fs::create_directory(path);
  // Sparse: larger than any command line, yet nothing on the disk.
  if (name == "TooLarge") fs::resize_file(temp_.Write(HandoffBlockName(42), ""), 1ull << 30);
  int error = 0;
  const std::optional<std::string> text = TakeHandoffBlock(folder_, 42, &error);
  if (GetParam().error == 0) {
    EXPECT_EQ(text, "orv a");
    EXPECT_FALSE(fs::exists(path));  // which tells the sender its files are taken
  } else {
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), name != "Missing");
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

INSTANTIATE_TEST_SUITE_P(Blocks, TakeHandoffBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orv
