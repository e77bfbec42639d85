#include "platform/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "util/FileIo.h"

extern char** environ;

namespace orv {

struct Subprocess::System {
  pid_t pid = 0;
  int output = -1;     // read end of stdout+stderr
  int input = -1;      // write end of stdin, non-blocking
  int pidfd = -1;      // -1 where the system has no process descriptors
  int wake_read = -1;  // a byte here ends an Await early
  int wake_write = -1;
  bool output_open = true;
  // The last Await watched the process descriptor and it did not show the end: the next
  // Ended need not ask the system (a reader wakes many times a second for output).
  bool end_unseen = false;
  std::mutex mutex;
  bool reaped = false;
  int exit_code = 255;  // once reaped
};

namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// The nice values of the priorities, in their order.
constexpr int kNiceByPriority[] = {19, 10, 0, -5, -10};

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

}  // namespace

std::unique_ptr<Subprocess> Subprocess::Start(const SubprocessSpec& command, int* error,
                                              StartStage* stage) {
  StartStage ignored;
  if (stage == nullptr) stage = &ignored;
  int out[2];
  int in[2];
  int wake[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = errno;
    *stage = StartStage::kOutputPipe;
    return nullptr;
  }
  if (::pipe2(in, O_CLOEXEC) != 0) {
    *error = errno;
    *stage = StartStage::kInputPipe;
    ::close(out[0]);
    ::close(out[1]);
    return nullptr;
  }
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = errno;
    *stage = StartStage::kInputPipe;
    for (const int fd : {out[0], out[1], in[0], in[1]}) ::close(fd);
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  if (!command.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.working_folder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with default signal handling whatever the parent ignores or blocks.
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // A group of its own: a stop reaches the player's helpers too, and a terminal's Ctrl+C
  // reaches only us, who stop the player the orderly way.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  // The child changes its folder before it starts the program, so a relative program path
  // is made absolute here first.
  std::string program = command.program;
  if (!program.starts_with('/')) {
    const std::string cwd = CurrentFolder();
    if (!cwd.empty()) program = cwd + "/" + program;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const std::string& argument : command.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  pid_t pid = 0;
  const auto spawn = [&] {
    return ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  };
  const int nice = kNiceByPriority[static_cast<int>(command.priority)];
  int spawned = 0;
  if (nice == 0) {
    spawned = spawn();
  } else {
    // The child must start at its priority: set afterwards, a wrapper script may already have
    // started the real player at ours. The nice value belongs to a thread here and a spawned
    // child inherits its spawning thread's, so a short-lived thread takes it on and spawns;
    // ours stays as it is (lowering it back would need a privilege).
    std::thread([&] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
      spawned = spawn();
    }).join();
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    *error = spawned;
    *stage = StartStage::kProcess;
    for (const int fd : {in[1], out[0], wake[0], wake[1]}) ::close(fd);
    return nullptr;
  }
  auto system = std::make_unique<System>();
  system->pid = pid;
  system->output = out[0];
  // Only our end waits for nothing; the child's end stays as the child expects it.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  system->input = in[1];
  system->pidfd = OpenPidfd(pid);
  system->wake_read = wake[0];
  system->wake_write = wake[1];
  return std::unique_ptr<Subprocess>(new Subprocess(std::move(system)));
}

Subprocess::Subprocess(std::unique_ptr<System> system) : system_(std::move(system)) {}

Subprocess::~Subprocess() {
  Kill();
  Wait(-1);
  for (int* fd : {&system_->output, &system_->input, &system_->pidfd, &system_->wake_read,
                  &system_->wake_write}) {
    CloseIfOpen(*fd);
  }
}

ProcessId Subprocess::id() const { return system_->pid; }

bool Subprocess::Await(int timeout_ms, bool until_end, std::string& output, bool read) {
  System& s = *system_;
  pollfd watched[3] = {{s.wake_read, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
  if (s.output_open && read) watched[1] = {s.output, POLLIN, 0};
  if (until_end) {
    if (s.pidfd >= 0) {
      watched[2] = {s.pidfd, POLLIN, 0};
    } else {
      // Without a process descriptor the end is only seen by looking now and then.
      timeout_ms = timeout_ms < 0 ? 50 : std::min(timeout_ms, 50);
    }
  }
  const int ready = ::poll(watched, 3, timeout_ms);
  if (watched[2].fd >= 0) {
    std::lock_guard lock(s.mutex);
    s.end_unseen = ready >= 0 && (watched[2].revents & (POLLIN | POLLHUP | POLLERR)) == 0;
  }
  if (ready <= 0) return s.output_open;
  if (watched[0].revents != 0) {
    char drained[64];
    while (::read(s.wake_read, drained, sizeof drained) > 0) {
    }
  }
  if (watched[1].revents != 0) {
    char buffer[65536];
    const ssize_t got = ::read(s.output, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      s.output_open = false;  // a read error ends the reading like the end of the output
    }
  }
  return s.output_open;
}

void Subprocess::Wake() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(system_->wake_write, &byte, 1);
}

std::optional<size_t> Subprocess::Write(std::string_view bytes) {
  System& s = *system_;
  if (s.input < 0) return std::nullopt;
  if (bytes.empty()) return 0;
  // A write to a child that has closed its input raises SIGPIPE in the writing thread. It is
  // held back here and, when it was not pending before, taken away again, so the
  // process's own disposition (which may be the default, ending us) never sees it.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  ssize_t written;
  do {
    written = ::write(s.input, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (written >= 0) return static_cast<size_t>(written);
  if (error == EAGAIN || error == EWOULDBLOCK) return 0;
  CloseIfOpen(s.input);
  return std::nullopt;
}

std::optional<int> Subprocess::Wait(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  System& s = *system_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      if (s.reaped) return s.exit_code;
      int status = 0;
      const pid_t done = ::waitpid(s.pid, &status, WNOHANG);
      if (done == s.pid || (done < 0 && errno == ECHILD)) {
        s.reaped = true;
        s.exit_code = done == s.pid ? ExitCodeOf(status) : 255;
        return s.exit_code;
      }
    }
    int wait_ms = 20;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(std::min<long long>(left, s.pidfd >= 0 ? left : 20));
    } else if (s.pidfd >= 0) {
      wait_ms = -1;
    }
    if (s.pidfd >= 0) {
      pollfd exited{s.pidfd, POLLIN, 0};
      ::poll(&exited, 1, wait_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    }
  }
}

std::optional<int> Subprocess::Ended() {
  System& s = *system_;
  std::lock_guard lock(s.mutex);
  if (s.reaped) return s.exit_code;
  if (s.end_unseen) {
    s.end_unseen = false;
    return std::nullopt;
  }
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD ? std::optional<int>(255) : std::nullopt;
  }
  if (info.si_pid != s.pid) return std::nullopt;  // still running
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// The group's id is the child's pid; while the child is not reaped nobody else can get it.
// Once reaped, the group is only signalled while members of it still run (a pid in use as a
// group id is not handed out again).
void Subprocess::Terminate() {
  std::lock_guard lock(system_->mutex);
  ::kill(-system_->pid, SIGTERM);
}

void Subprocess::Kill() {
  std::lock_guard lock(system_->mutex);
  ::kill(-system_->pid, SIGKILL);
  // The child itself too, should it have left its group.
  if (!system_->reaped) ::kill(system_->pid, SIGKILL);
}

std::string ProgramFileName(const std::string& name) { return name; }

std::vector<std::string> ProgramSearchFolders() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> result;
  while (!folders.empty()) {
    const size_t end = std::min(folders.find(':'), folders.size());
    std::string folder(folders.substr(0, end));
    folders.remove_prefix(std::min(end + 1, folders.size()));
    if (folder.empty()) continue;
    if (!folder.ends_with('/')) folder += '/';
    result.push_back(std::move(folder));
  }
  return result;
}

}  // namespace orv
