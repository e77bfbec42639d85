#include "platform/HandoffChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// Every command line fits, also one whose thousands of relative names were each made
// absolute in a deep folder; reading this much still takes the window only a moment.
constexpr off_t kLargestBlock = 64 << 20;
// How long a sender waits before it calls a copy with a full queue again.
constexpr std::chrono::milliseconds kConnectRetry{10};
// How often a waiting sender looks whether the copy still works.
constexpr std::chrono::milliseconds kLookAgain{100};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::optional<sockaddr_un> SocketAddress(const std::string& folder) {
  const std::string path = folder + kHandoffSocketName;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  path.copy(address.sun_path, path.size());
  return address;
}

bool PeerIsThisUser(int fd, pid_t* pid = nullptr) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  if (pid != nullptr) *pid = credentials.pid;
  return credentials.uid == ::getuid();
}

// How long a sender waits on the running copy. A copy whose window thread keeps running, or
// waiting for a processor, is busy or on a busy machine, not hung: it is waited for, up to
// `longest` in all. One whose window thread has not run for `quiet` (stopped, or waiting on
// something that never comes) is given up. The scheduler's count of the thread's runs tells;
// where the system does not keep one, `quiet` is the whole wait.
class Patience {
 public:
  Patience(std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
      : quiet_(quiet), seen_(Clock::now()), end_(seen_ + std::max(quiet, longest)) {}

  // Watches the copy of process `pid`, whose main thread answers. This very process is not
  // watched: its own work says nothing of the copy's.
  void Watch(pid_t pid) {
    if (pid == ::getpid()) return;
    pid_ = pid;
    runs_ = Runs().value_or("");
  }

  // A message went to the copy now: its quiet counts from here, not from a wait of ours (a
  // long block written on a busy machine).
  void Asked() {
    if (pid_ != 0) seen_ = Clock::now();
  }

  // How long to wait before looking again; zero once the copy is given up.
  std::chrono::milliseconds Next() {
    const Clock::time_point now = Clock::now();
    if (pid_ != 0) {
      if (std::optional<std::string> runs = Runs(); runs && *runs != runs_) {
        runs_ = std::move(*runs);
        seen_ = now;
      }
    }
    const Clock::time_point until = std::min(seen_ + quiet_, end_);
    if (now >= until) return std::chrono::milliseconds(0);
    return std::min(std::chrono::ceil<std::chrono::milliseconds>(until - now), kLookAgain);
  }

 private:
  // The main thread's time on a processor, time waiting for one, and number of runs.
  std::optional<std::string> Runs() const {
    const std::string path =
        "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/schedstat";
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    char text[128];
    const ssize_t got = ::read(fd.get(), text, sizeof text);
    if (got <= 0) return std::nullopt;
    return std::string(text, static_cast<size_t>(got));
  }

  std::chrono::milliseconds quiet_;
  Clock::time_point seen_;  // when the copy was last seen at work, or the start
  Clock::time_point end_;
  pid_t pid_ = 0;
  std::string runs_;
};

bool SendMessage(int fd, uint32_t code) {
  unsigned char bytes[4];
  EncodeHandoffMessage(code, bytes);
  return ::send(fd, bytes, sizeof bytes, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof bytes);
}

// The one-byte answer, or nullopt when the copy is given up or gone.
std::optional<unsigned char> AwaitAnswer(int fd, Patience& patience) {
  for (;;) {
    const std::chrono::milliseconds wait = patience.Next();
    if (wait.count() <= 0) return std::nullopt;
    pollfd poll_fd{fd, POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, static_cast<int>(wait.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) return std::nullopt;
    unsigned char answer = 0;
    const ssize_t got = ::recv(fd, &answer, 1, 0);
    if (got == 1) return answer;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return std::nullopt;
  }
}

// Connects to the copy listening in `folder`, and watches it; -1 when there is none of this
// user. A copy whose queue is full is tried again while `patience` lasts: it is busy, not
// gone.
int ConnectToListener(const std::string& folder, Patience& patience) {
  const std::optional<sockaddr_un> address = SocketAddress(folder);
  if (!address) return -1;
  struct stat st {};
  if (::lstat(address->sun_path, &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
    return -1;
  }
  for (;;) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    // A socket nobody listens on refuses at once.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
      pid_t pid = 0;
      if (!PeerIsThisUser(fd.get(), &pid)) return -1;
      patience.Watch(pid);
      return fd.release();
    }
    if (errno != EAGAIN && errno != EINTR) return -1;
    if (patience.Next() <= kConnectRetry) return -1;
    std::this_thread::sleep_for(kConnectRetry);
  }
}

// Writes the whole block; the file is removed on every path but the good one.
bool WriteBlock(const std::string& path, const std::string& command_line) {
  ::unlink(path.c_str());  // left by an earlier process with the same id
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return false;
  const char* data = command_line.c_str();
  size_t left = command_line.size() + 1;  // with the terminating zero byte
  while (left > 0) {
    const ssize_t written = ::write(fd.get(), data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ::unlink(path.c_str());
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

struct HandoffListener::Native {
  Native(int listening, dev_t bound_device, ino_t bound_inode)
      : fd(listening), device(bound_device), inode(bound_inode) {}
  int fd;
  // The socket file as bound, so that closing never removes a successor's.
  dev_t device;
  ino_t inode;
};

struct HandoffConnection::Native {
  Native(int peer, HandoffProcessId process) : fd(peer), pid(process) {}
  int fd;  // non-blocking
  HandoffProcessId pid;
};

HandoffResult HandOffCommandLine(const std::string& folder, const std::string& command_line,
                                 HandoffMessages messages, std::chrono::milliseconds limit,
                                 std::chrono::milliseconds longest) {
  Patience patience(limit, longest);
  const Fd fd(ConnectToListener(folder, patience));
  if (fd.get() < 0) return HandoffResult::kStartNormally;
  if (!SendMessage(fd.get(), messages.query)) return HandoffResult::kStartNormally;
  patience.Asked();
  if (AwaitAnswer(fd.get(), patience).value_or(0) == 0) return HandoffResult::kStartNormally;

  const std::string block = folder + HandoffBlockName(static_cast<HandoffProcessId>(::getpid()));
  if (!WriteBlock(block, command_line)) return HandoffResult::kStartNormally;
  std::optional<unsigned char> answer;
  if (SendMessage(fd.get(), messages.command_line)) {
    patience.Asked();
    answer = AwaitAnswer(fd.get(), patience);
  }
  // Withdrawn only now, so the running copy reads the block while the sender waits. Without
  // an answer, the block decides: gone means the running copy took it.
  const bool taken = ::unlink(block.c_str()) != 0 && errno == ENOENT;
  const bool handed_off = answer ? *answer != 0 : taken;
  return handed_off ? HandoffResult::kHandedOff : HandoffResult::kStartNormally;
}

std::unique_ptr<HandoffListener> HandoffListener::Open(const std::string& folder) {
  const std::optional<sockaddr_un> address = SocketAddress(folder);
  if (!address) return nullptr;
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return nullptr;
  const auto* raw = reinterpret_cast<const sockaddr*>(&*address);
  if (::bind(fd.get(), raw, sizeof *address) != 0) {
    if (errno != EADDRINUSE) return nullptr;
    struct stat st {};
    if (::lstat(address->sun_path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) {
      Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (probe.get() < 0) return nullptr;
      // Anything but a refusal means a copy of ours listens there (perhaps busy): it keeps
      // the socket.
      if (::connect(probe.get(), raw, sizeof *address) == 0 || errno != ECONNREFUSED) {
        return nullptr;
      }
    }
    // Left by a copy that ended, or not ours at all: the folder is ours, so is the name.
    if (::unlink(address->sun_path) != 0 || ::bind(fd.get(), raw, sizeof *address) != 0) {
      return nullptr;
    }
  }
  struct stat bound {};
  if (::lstat(address->sun_path, &bound) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
    ::unlink(address->sun_path);
    return nullptr;
  }
  RemoveStaleHandoffBlocks(folder);
  return std::unique_ptr<HandoffListener>(new HandoffListener(
      folder, std::make_unique<Native>(fd.release(), bound.st_dev, bound.st_ino)));
}

HandoffListener::HandoffListener(std::string folder, std::unique_ptr<Native> native)
    : folder_(std::move(folder)), native_(std::move(native)) {}

HandoffListener::~HandoffListener() {
  ::close(native_->fd);
  const std::string path = folder_ + kHandoffSocketName;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && st.st_dev == native_->device &&
      st.st_ino == native_->inode) {
    ::unlink(path.c_str());
  }
}

HandoffHandle HandoffListener::handle() const { return native_->fd; }

std::unique_ptr<HandoffConnection> HandoffListener::Accept() {
  for (;;) {
    Fd peer(::accept4(native_->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (peer.get() < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return nullptr;
    }
    pid_t pid = 0;
    if (PeerIsThisUser(peer.get(), &pid)) {
      return std::make_unique<HandoffConnection>(std::make_unique<HandoffConnection::Native>(
          peer.release(), static_cast<HandoffProcessId>(pid)));
    }
  }
}

HandoffConnection::HandoffConnection(std::unique_ptr<Native> native) : native_(std::move(native)) {}

HandoffConnection::~HandoffConnection() { ::close(native_->fd); }

HandoffHandle HandoffConnection::handle() const { return native_->fd; }

HandoffProcessId HandoffConnection::sender() const { return native_->pid; }

long HandoffConnection::Receive(unsigned char* bytes, size_t size) {
  for (;;) {
    const ssize_t got = ::recv(native_->fd, bytes, size, 0);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

void HandoffConnection::Answer(unsigned char answer) {
  // One byte always fits in the socket's buffer.
  [[maybe_unused]] const ssize_t sent =
      ::send(native_->fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::optional<std::string> TakeHandoffBlock(const std::string& folder, HandoffProcessId pid,
                                            int* error) {
  const std::string path = folder + HandoffBlockName(pid);
  std::string text;
  {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
      *error = errno;
      return std::nullopt;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
      *error = EACCES;
      return std::nullopt;
    }
    if (st.st_size > kLargestBlock) {
      *error = EFBIG;
      return std::nullopt;
    }
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = errno;
        return std::nullopt;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  // The sender removes its block when its time is up: whoever removes it first has the files.
  if (::unlink(path.c_str()) != 0) {
    *error = errno;
    return std::nullopt;
  }
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

void RemoveStaleHandoffBlocks(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<HandoffProcessId> sender = HandoffBlockSender(entry->d_name);
    // A process that exists but is not ours to signal still runs.
    if (sender && ::kill(static_cast<pid_t>(*sender), 0) != 0 && errno == ESRCH) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

}  // namespace orv
