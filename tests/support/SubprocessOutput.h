// Reading a child's output in tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/Subprocess.h"
#include "util/FileIo.h"

namespace orv::testing {

// Everything the child prints until its output closes or `limit` has passed.
inline std::string ReadOutput(Subprocess& child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !child.Await(static_cast<int>(left.count()), false, text)) break;
  }
  return text;
}

// The program of that name on PATH, as a shell would find it.
inline std::optional<std::string> ProgramOnPath(const std::string& name) {
  for (const std::string& folder : ProgramSearchFolders()) {
    if (IsExecutable(folder + name)) return folder + name;
  }
  return std::nullopt;
}

}  // namespace orv::testing
