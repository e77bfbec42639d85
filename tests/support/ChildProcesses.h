// The processes this test process has started, as the system lists them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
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

}  // namespace orv::testing
