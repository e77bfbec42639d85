// The processes this test process has started, as /proc lists them.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
inline bool ProcessRuns(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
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
