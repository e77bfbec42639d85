#include "HandoffChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
constexpr uid_t kNobody = 65534;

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
    pollfd wait{listener.fd(), POLLIN, 0};
    if (::poll(&wait, 1, 5000) != 1) return heard;
    const std::optional<HandoffListener::Peer> peer = listener.Accept();
    if (!peer) return heard;
    for (;;) {
      pollfd read{peer->fd, POLLIN, 0};
      unsigned char bytes[4];
      if (::poll(&read, 1, 5000) != 1 || ::recv(peer->fd, bytes, 4, MSG_WAITALL) != 4) break;
      heard.messages.push_back(DecodeHandoffMessage(bytes));
      unsigned char reply = query_answer;
      if (heard.messages.back() == kMessages.command_line) {
        int error = 0;
        heard.block = ReadHandoffBlock(listener.folder(), peer->pid, &error);
        reply = heard.block ? 1 : 0;
      }
      if (answer) ::send(peer->fd, &reply, 1, MSG_NOSIGNAL);
    }
    ::close(peer->fd);
    return heard;
  });
}

class HandoffChannelTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  std::string folder_ = temp_.Path();
  std::string block_ = folder_ + HandoffBlockName(::getpid());
};

TEST_F(HandoffChannelTest, HandsTheTextOverAndRemovesTheBlockAfterTheAnswer) {
  auto listener = HandoffListener::Open(folder_);
  ASSERT_NE(listener, nullptr);
  auto heard = Serve(*listener, 1);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv \"/m/a b.avi\"", kMessages, std::chrono::seconds(5)),
            HandoffResult::kHandedOff);
  const Heard got = heard.get();
  EXPECT_THAT(got.messages, ::testing::ElementsAre(kMessages.query, kMessages.command_line));
  EXPECT_EQ(got.block, "orv \"/m/a b.avi\"");
  EXPECT_FALSE(fs::exists(block_));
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

TEST_F(HandoffChannelTest, NoCopyOrAStaleSocketMeansANormalStartAtOnce) {
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kStartNormally);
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
  auto heard = Serve(*next, 1);
  EXPECT_EQ(HandOffCommandLine(folder_, "orv a", kMessages, std::chrono::seconds(5)),
            HandoffResult::kHandedOff);
  EXPECT_EQ(heard.get().block, "orv a");
}

TEST_F(HandoffChannelTest, ALiveListenerKeepsItsSocketAndClosingLeavesASuccessorsAlone) {
  auto first = HandoffListener::Open(folder_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(HandoffListener::Open(folder_), nullptr);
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
  pollfd wait{listener->fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&wait, 1, 0), 0);
}

struct BlockCase {
  const char* name;
  int error;  // 0: the text up to the zero byte is read
};

class ReadHandoffBlockTest : public HandoffChannelTest,
                             public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ReadHandoffBlockTest, ReadsOnlyAPlainFileOfThisUser) {
  const std::string name = GetParam().name;
  if (name == "OfAnotherUser" && ::getuid() != 0) GTEST_SKIP() << "needs root";
  if (name == "Plain" || name == "OfAnotherUser") {
    temp_.Write(HandoffBlockName(42), std::string("orv a\0rest", 10));
  }
  if (name == "OfAnotherUser") ::chown(temp_.File(HandoffBlockName(42)).c_str(), kNobody, 0);
  if (name == "Link")
    fs::create_symlink(temp_.Write("elsewhere", "orv a"), temp_.File("orv-ipc-42"));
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

INSTANTIATE_TEST_SUITE_P(Blocks, ReadHandoffBlockTest,
                         ::testing::Values(BlockCase{"Plain", 0}, BlockCase{"Missing", ENOENT},
                                           BlockCase{"OfAnotherUser", EACCES},
                                           BlockCase{"Link", ELOOP}, BlockCase{"Folder", EACCES},
                                           BlockCase{"TooLarge", EFBIG}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orv
