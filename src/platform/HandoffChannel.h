// The channel between a second start of the program and the copy that already runs, for one
// user: a Unix-domain socket in the user's private folder carries the two messages and their
// one-byte answers; the command line waits in a block file in the same folder, named after
// the sender's process, from before its message until after the answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv {

inline constexpr char kHandoffSocketName[] = "orv.socket";
// The block's name: "orv-ipc-" and the sender's process id, so that senders starting at the
// same moment each keep their own.
std::string HandoffBlockName(pid_t sender);

// Whether a command line went to a running copy; on every failure the caller starts as
// usual.
enum class HandoffResult { kHandedOff, kStartNormally };

// The codes of the two messages: is a hand-off taken, and the command line waits.
struct HandoffMessages {
  uint32_t query;
  uint32_t command_line;
};

// Asks the copy listening in `folder` (a private folder of this user, with a trailing '/')
// whether it takes hand-offs and, if so, gives it `command_line`. Waits for each answer until
// `limit` has passed since the call; a copy that does not answer in time counts as refusing.
// Only a socket of this user whose listener runs as this user is used.
HandoffResult HandOffCommandLine(const std::string& folder, const std::string& command_line,
                                 HandoffMessages messages, std::chrono::milliseconds limit);

// The running copy's listening socket. A socket left by a copy that ended is replaced; one
// that a live copy listens on stays that copy's.
class HandoffListener {
 public:
  // nullptr when another copy listens in `folder` or no socket can be made there.
  static std::unique_ptr<HandoffListener> Open(const std::string& folder);
  ~HandoffListener();
  HandoffListener(const HandoffListener&) = delete;
  HandoffListener& operator=(const HandoffListener&) = delete;

  int fd() const { return fd_; }
  const std::string& folder() const { return folder_; }

  struct Peer {
    int fd;     // non-blocking; the caller closes it
    pid_t pid;  // the sender's process, which names its block
  };
  // The next waiting sender of this user; nullopt when none waits. Peers of other users are
  // closed unheard.
  std::optional<Peer> Accept();

 private:
  HandoffListener(std::string folder, int fd, dev_t device, ino_t inode)
      : folder_(std::move(folder)), fd_(fd), device_(device), inode_(inode) {}
  std::string folder_;
  int fd_;
  // The socket file as bound, so that closing never removes a successor's.
  dev_t device_;
  ino_t inode_;
};

// The text the sender `pid` left in `folder`, up to its first zero byte; nullopt with the
// system's error number in `error` when the block is missing, not a plain file of this user,
// or larger than any command line.
std::optional<std::string> ReadHandoffBlock(const std::string& folder, pid_t pid, int* error);

// A message on the channel: its code as four bytes, lowest first.
void EncodeHandoffMessage(uint32_t code, unsigned char (&bytes)[4]);
uint32_t DecodeHandoffMessage(const unsigned char (&bytes)[4]);

}  // namespace orv
