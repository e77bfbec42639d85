#include "Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace orv {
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
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) program = std::string(cwd) + "/" + program;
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
  int spawned = 0;
  if (command.nice == 0) {
    spawned = spawn();
  } else {
    // The child must start at its priority: set afterwards, a wrapper script may already have
    // started the real player at ours. The nice value belongs to a thread here and a spawned
    // child inherits its spawning thread's, so a short-lived thread takes it on and spawns;
    // ours stays as it is (lowering it back would need a privilege).
    std::thread([&] {
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), command.nice);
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
    ::close(in[1]);
    ::close(out[0]);
    return nullptr;
  }
  return std::unique_ptr<Subprocess>(new Subprocess(pid, out[0], in[1], OpenPidfd(pid)));
}

Subprocess::Subprocess(pid_t pid, int output, int input, int pidfd)
    : pid_(pid), output_(output), input_(input), pidfd_(pidfd) {}

Subprocess::~Subprocess() {
  if (pid_ > 0) {
    SignalGroup(SIGKILL);
    Signal(SIGKILL);
    Wait(-1);
  }
  CloseIfOpen(output_);
  CloseIfOpen(input_);
  CloseIfOpen(pidfd_);
}

std::optional<int> Subprocess::Wait(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (reaped_) return exit_code_;
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno == ECHILD)) {
        reaped_ = true;
        exit_code_ = done == pid_ ? ExitCodeOf(status) : 255;
        return exit_code_;
      }
    }
    int wait_ms = 20;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(std::min<long long>(left, pidfd_ >= 0 ? left : 20));
    } else if (pidfd_ >= 0) {
      wait_ms = -1;
    }
    if (pidfd_ >= 0) {
      pollfd exited{pidfd_, POLLIN, 0};
      ::poll(&exited, 1, wait_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    }
  }
}

std::optional<int> Subprocess::Ended() {
  std::lock_guard lock(mutex_);
  if (reaped_) return exit_code_;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD ? std::optional<int>(255) : std::nullopt;
  }
  if (info.si_pid != pid_) return std::nullopt;  // still running
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

void Subprocess::Signal(int signal) {
  std::lock_guard lock(mutex_);
  if (!reaped_) ::kill(pid_, signal);
}

void Subprocess::SignalGroup(int signal) {
  // The group's id is the child's pid; while the child is not reaped nobody else can get
  // it. Once reaped, the group is only signalled while members of it still run (a pid in
  // use as a group id is not handed out again).
  std::lock_guard lock(mutex_);
  ::kill(-pid_, signal);
}

}  // namespace orv
