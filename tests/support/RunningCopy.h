// A running copy of the program as the system and its hand-off socket show it: whether its
// window is up, and what it holds (descriptors, threads, children, resident memory).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Handoff.h"
#include "platform/HandoffChannel.h"

namespace orv::testing {

// How often the stand-in player's log (FAKE_PLAYER_LOG) shows a run that played `file`.
inline int Plays(const std::string& log, const std::string& file) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(file) != std::string::npos) ++count;
  }
  return count;
}

// Polls `done` until it holds or `ms` have passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Whether a copy answers the hand-off query on `socket_path`. A copy answers only once its
// window has made itself, so an answer means the window is up.
inline bool AnswersHandoffQuery(const std::string& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  bool answered = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    unsigned char bytes[4];
    EncodeHandoffMessage(WM_INSTANCE_QUERY, bytes);
    pollfd poll_fd{fd, POLLIN, 0};
    unsigned char answer;
    answered = ::send(fd, bytes, 4, MSG_NOSIGNAL) == 4 && ::poll(&poll_fd, 1, 200) == 1 &&
               ::recv(fd, &answer, 1, 0) == 1;
  }
  ::close(fd);
  return answered;
}

// Waits up to `limit` for the window of the copy behind `socket_path`.
inline bool WaitForWindow(const std::string& socket_path,
                          std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!AnswersHandoffQuery(socket_path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The processor time `pid` has used so far, in clock ticks.
inline long long ProcessorTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the name, which may hold blanks and parentheses itself.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stoll(field);  // user and system time
  }
  return ticks;
}

// Waits until `pid` has used no processor time for `quiet` on end: whatever it had to do is
// done. Whether that came within `ms`.
inline bool WaitUntilSettled(pid_t pid, std::chrono::milliseconds quiet = std::chrono::seconds(2),
                             int ms = 120000) {
  long long last = ProcessorTime(pid);
  auto since = std::chrono::steady_clock::now();
  return WaitFor(
      [&] {
        const long long now = ProcessorTime(pid);
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= quiet;
      },
      ms);
}

// What a process holds at one moment.
struct ProcessHoldings {
  std::map<int, std::string> descriptors;  // number -> what it points at
  size_t threads = 0;
  std::set<std::string> children;  // "(name)" of each child that has not been reaped
  long resident_kb = 0;            // VmRSS
};

inline std::ostream& operator<<(std::ostream& out, const ProcessHoldings& held) {
  out << held.descriptors.size() << " descriptors, " << held.threads << " threads, "
      << held.children.size() << " children, " << held.resident_kb << " kB resident";
  return out;
}

inline ProcessHoldings HoldingsOf(pid_t pid) {
  namespace fs = std::filesystem;
  const fs::path proc = "/proc/" + std::to_string(pid);
  ProcessHoldings held;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(proc / "fd", ignored)) {
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    held.descriptors[std::stoi(entry.path().filename().string())] = target;
  }
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(proc / "task", ignored)) {
    ++held.threads;
  }
  const std::string parent = std::to_string(pid);
  for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
    std::ifstream stat(entry.path() / "stat");
    std::string child, name, state, its_parent;
    if (stat >> child >> name >> state >> its_parent && its_parent == parent) {
      held.children.insert(name);
    }
  }
  std::ifstream status(proc / "status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) held.resident_kb = std::stol(line.substr(6));
  }
  return held;
}

// A long run leaked nothing: the same descriptors, threads and (no) children as after its
// first round, and memory grown by no more than a few MB.
inline void ExpectNoGrowth(const std::string& rounds, const ProcessHoldings& first,
                           const ProcessHoldings& last) {
  std::printf("%s; after the first: %s; after the last: %s\n", rounds.c_str(),
              ::testing::PrintToString(first).c_str(), ::testing::PrintToString(last).c_str());
  EXPECT_EQ(last.descriptors, first.descriptors);
  EXPECT_EQ(last.threads, first.threads);
  EXPECT_EQ(last.children, first.children);
  EXPECT_TRUE(last.children.empty());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitizer build holds freed memory back for a while and keeps records of its own as
  // the program runs, so its size says nothing of leaks; the leak checker of the address
  // build, at the end of every program, speaks for memory there.
  constexpr long kMemoryGrowthLimitKb = 4096;
  EXPECT_LE(last.resident_kb - first.resident_kb, kMemoryGrowthLimitKb);
#endif
}

}  // namespace orv::testing
