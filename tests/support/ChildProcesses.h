// The processes this test process has started, as the system lists them.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orv::testing {

struct ChildProcess {
  std::string name;  // in parentheses, as /proc/PID/stat writes it: "(mplayer)"
  char state = '?';  // 'Z' for a zombie that nobody has reaped
};

inline std::vector<ChildProcess> ChildProcesses() {
  std::vector<ChildProcess> children;
  const std::string self = std::to_string(::getpid());
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state, parent;
    if (stat >> pid >> name >> state >> parent && parent == self) {
      children.push_back({name, state.empty() ? '?' : state[0]});
    }
  }
  return children;
}

// The names of the children that still run.
inline std::vector<std::string> RunningChildren() {
  std::vector<std::string> names;
  for (const ChildProcess& child : ChildProcesses()) {
    if (child.state != 'Z') names.push_back(child.name);
  }
  return names;
}

// Whether a process still runs; a zombie has ended.
inline bool ProcessRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
}

// The pids a stand-in player wrote into its log ($FAKE_PLAYER_LOG), one run a line.
inline std::vector<pid_t> LoggedPids(const std::string& log) {
  std::vector<pid_t> pids;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    pid_t pid = 0;
    if (words >> pid) pids.push_back(pid);
  }
  return pids;
}

// The logged processes that still run after waiting up to `limit` for them to end.
inline std::vector<pid_t> LoggedPidsStillRunning(
    const std::string& log, std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<pid_t> running;
    for (const pid_t pid : LoggedPids(log)) {
      if (ProcessRuns(pid)) running.push_back(pid);
    }
    if (running.empty() || std::chrono::steady_clock::now() >= deadline) return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether the process has a handler for `signal` (its SigCgt mask), waiting up to 15 s.
inline bool CatchesSignal(pid_t pid, int signal) {
  for (int i = 0; i < 1500; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace orv::testing
