// The processes this test process has started, and those a stand-in player logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "win32/ChildProcesses.h"
#else
#include "posix/ChildProcesses.h"
#endif

namespace orv::testing {

// The pids a stand-in player wrote into its log ($FAKE_PLAYER_LOG), one run a line.
inline std::vector<std::int64_t> LoggedPids(const std::string& log) {
  std::vector<std::int64_t> pids;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::int64_t pid = 0;
    if (words >> pid) pids.push_back(pid);
  }
  return pids;
}

// The logged processes that still run after waiting up to `limit` for them to end.
inline std::vector<std::int64_t> LoggedPidsStillRunning(
    const std::string& log, std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::int64_t> running;
    for (const std::int64_t pid : LoggedPids(log)) {
      if (ProcessRuns(pid)) running.push_back(pid);
    }
    if (running.empty() || std::chrono::steady_clock::now() >= deadline) return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace orv::testing
