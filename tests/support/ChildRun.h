// Runs a piece of a test in a child process: with a time limit (for code that might block
// forever), or as a user without privileges (root ignores file modes, so a test of an
// unreadable or read-only file must not run as root).
#pragma once

// Processes, users and device nodes as POSIX has them; tests of these facts do not build on
// Windows.
#ifndef _WIN32

#include <cstdio>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orv::testing {

struct TestUser {
  uid_t uid;
  gid_t gid;
};

// The user the unprivileged pieces run as: this one when it is not root, else "nobody".
inline std::optional<TestUser> UnprivilegedUser() {
  if (::geteuid() != 0) return TestUser{::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_uid == 0) return std::nullopt;
  return TestUser{nobody->pw_uid, nobody->pw_gid};
}

// Why unprivileged pieces cannot run here, for GTEST_SKIP; empty when they can.
inline std::string NoUnprivilegedUser() {
  return UnprivilegedUser() ? std::string()
                            : "running as root and there is no user \"nobody\" to drop to";
}

// Whether this process can make files that belong to another user (only root can).
inline bool CanGiveFilesAway() { return ::geteuid() == 0; }

// Hands `path` and everything below it to the unprivileged user, so that it acts as that
// user's own; does nothing when the tests already run unprivileged.
inline void GiveToUnprivilegedUser(const std::string& path) {
  const std::optional<TestUser> user = UnprivilegedUser();
  if (!user || ::geteuid() != 0) return;
  if (::lchown(path.c_str(), user->uid, user->gid) != 0) return;
  std::error_code error;
  if (!std::filesystem::is_directory(path, error) || std::filesystem::is_symlink(path, error)) {
    return;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    [[maybe_unused]] const int ignored = ::lchown(entry.path().c_str(), user->uid, user->gid);
  }
}

// Puts at `path` a character device that reads zeros forever: a node of its own where this
// process may make one (as root), else a link to /dev/zero, which this user cannot replace. A
// test never links to a real device as root: code that wrongly replaces the file would replace
// the machine's device.
inline bool MakeZeroDevice(const std::string& path) {
  if (::geteuid() == 0) return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  return ::symlink("/dev/zero", path.c_str()) == 0;
}

// The standard output of a shell command line (a desktop tool, say); empty when it cannot run.
inline std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    ::pclose(pipe);
  }
  return output;
}

// Runs `body` in a child process, as the unprivileged user when `unprivileged`, and returns
// the text it returned; nullopt when the child failed, crashed or did not end within
// `timeout`.
inline std::optional<std::string> RunInChild(
    const std::function<std::string()>& body, bool unprivileged = false,
    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const std::optional<TestUser> user = UnprivilegedUser();
  if (unprivileged && !user) return std::nullopt;
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    if (unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0 ||
          ::geteuid() == 0) {
        ::_exit(3);
      }
    }
    const std::string text = body();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(fds[1], text.data() + done, text.size() - done);
      if (wrote <= 0) ::_exit(4);
      done += static_cast<size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd poll_fd{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&poll_fd, 1, static_cast<int>(left.count())) == 0) {
      timed_out = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fds[0]);
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// RunInChild as the unprivileged user.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
  return RunInChild(body, true);
}

}  // namespace orv::testing

#endif  // _WIN32
