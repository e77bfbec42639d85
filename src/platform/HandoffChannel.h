// The channel between a second start of the program and the copy that already runs, for one
// user. The running copy listens on a channel only this user can reach (POSIX: a Unix-domain
// socket in the user's private folder; Windows: a named pipe of this user, named after that
// folder); the sender says the two messages there and gets one-byte answers. The command line
// waits in a block file in the private folder, named after the sender's process, from before
// its message until the running copy takes it.
//
// Whoever removes the block decides where the files go: the running copy removes it once it
// has read it whole (the files are its), and a sender whose time is up removes it itself (the
// files stay with the sender). Only one of the two can succeed, so a hand-off never opens the
// files in both copies, however late an answer comes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv {

// A process's number as the system gives it (a POSIX pid, a Windows process id).
using HandoffProcessId = std::uint32_t;

// What the window waits on to learn that the listener or a sender has something for it.
#ifdef _WIN32
using HandoffHandle = void*;  // an event object that turns signalled
#else
using HandoffHandle = int;  // a descriptor that turns readable
#endif

inline constexpr char kHandoffSocketName[] = "orv.socket";
// The block's name: "orv-ipc-" and the sender's process id, so that senders starting at the
// same moment each keep their own.
std::string HandoffBlockName(HandoffProcessId sender);

// Whether a command line went to a running copy; on every failure the caller starts as
// usual.
enum class HandoffResult { kHandedOff, kStartNormally };

// The codes of the two messages: is a hand-off taken, and the command line waits.
struct HandoffMessages {
  uint32_t query;
  uint32_t command_line;
};

// Asks the copy listening for `folder` (a private folder of this user, with a trailing
// delimiter) whether it takes hand-offs and, if so, gives it `command_line`. Waits for the
// answers, also for a listener whose queue is full, while the copy is seen at work (busy,
// or on a busy machine), up to `longest` since the call; a copy not seen at work for `limit`
// is given up. A copy given up counts as refusing, unless it has taken the block by then.
// Where the system shows nothing of the copy's work (Windows), `limit` is the whole wait.
// Only a channel of this user whose listener runs as this user is used.
HandoffResult HandOffCommandLine(const std::string& folder, const std::string& command_line,
                                 HandoffMessages messages, std::chrono::milliseconds limit,
                                 std::chrono::milliseconds longest = {});

// One sender, as the listener took it. Nothing here ever waits on the sender.
class HandoffConnection {
 public:
  struct Native;
  explicit HandoffConnection(std::unique_ptr<Native> native);
  ~HandoffConnection();
  HandoffConnection(const HandoffConnection&) = delete;
  HandoffConnection& operator=(const HandoffConnection&) = delete;

  // Ready when Receive may have something to say.
  HandoffHandle handle() const;
  // The sender's process, which names its block.
  HandoffProcessId sender() const;
  // Takes up to `size` bytes the sender has said: their count, 0 when none has arrived yet,
  // -1 when the sender has gone or the channel broke.
  long Receive(unsigned char* bytes, size_t size);
  // Gives the sender a one-byte answer; a sender that has gone is no error of ours.
  void Answer(unsigned char answer);

 private:
  std::unique_ptr<Native> native_;
};

// The running copy's listening end. One left by a copy that ended is replaced; one that a
// live copy listens on stays that copy's. Opening it also removes the blocks of senders that
// no longer run.
class HandoffListener {
 public:
  struct Native;
  // nullptr when another copy listens for `folder` or no channel can be made there.
  static std::unique_ptr<HandoffListener> Open(const std::string& folder);
  ~HandoffListener();
  HandoffListener(const HandoffListener&) = delete;
  HandoffListener& operator=(const HandoffListener&) = delete;

  // Ready when a sender may be waiting to be taken.
  HandoffHandle handle() const;
  const std::string& folder() const { return folder_; }

  // The next waiting sender of this user; nullptr when none waits. Senders of other users
  // are dropped unheard.
  std::unique_ptr<HandoffConnection> Accept();

 private:
  HandoffListener(std::string folder, std::unique_ptr<Native> native);
  std::string folder_;
  std::unique_ptr<Native> native_;
};

// Takes the block the sender `pid` left in `folder`: reads it whole and removes it, which
// tells the sender that its files are taken. The text up to its first zero byte; nullopt with
// an error number of the C library in `error` when the block is missing (ENOENT: the sender
// withdrew it, also between the reading and the removing), not a plain file of this user, or
// larger than any command line. A block that could not be read is left to its sender.
std::optional<std::string> TakeHandoffBlock(const std::string& folder, HandoffProcessId pid,
                                            int* error);

// Removes from `folder` every block whose sender no longer runs (one killed before it could
// remove its own).
void RemoveStaleHandoffBlocks(const std::string& folder);

// The sender a block's file name stands for; nullopt for any other name.
std::optional<HandoffProcessId> HandoffBlockSender(const std::string& name);

// A message on the channel: its code as four bytes, lowest first.
void EncodeHandoffMessage(uint32_t code, unsigned char (&bytes)[4]);
uint32_t DecodeHandoffMessage(const unsigned char (&bytes)[4]);

}  // namespace orv
