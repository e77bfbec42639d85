/*
 * Gives the fake player its output, sleeping, signal handling and self-started copies through
 * POSIX calls, and describes its folder, priority and input as short texts. The functions share no
 * variables. Failures come back as values: false, "?" or -1.
 */
#include "../fake_player_system.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace fake {

std::vector<std::string> Arguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool Write(std::string_view text, bool to_error) {
  const int fd = to_error ? STDERR_FILENO : STDOUT_FILENO;
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the next round goes on from `done`.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SleepMilliseconds(long milliseconds) {
  ::usleep(static_cast<useconds_t>(milliseconds * 1000));
}

std::int64_t OwnProcessId() { return ::getpid(); }

// An ignored signal stays ignored across exec, so copies started afterwards ignore it too.
void IgnoreTerminate() { ::signal(SIGTERM, SIG_IGN); }

std::string WorkingFolder() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? cwd : "?";
}

std::string PriorityText() {
  errno = 0;
  return "nice:" + std::to_string(::getpriority(PRIO_PROCESS, 0));
}

// A closed input also wakes poll; read then returns 0, which gives "eof". A waiting byte is
// consumed.
std::string InputState() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 100) == 0) return "silent";
  char c;
  return ::read(STDIN_FILENO, &c, 1) > 0 ? "data" : "eof";
}

std::int64_t StartCopy(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>("fake_player")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace fake
