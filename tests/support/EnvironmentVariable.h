// An environment variable set for the life of a test object, then removed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace orv::testing {

inline void SetVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());  // the system's block too, which children get
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void UnsetVariable(const std::string& name) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), "");
#else
  ::unsetenv(name.c_str());
#endif
}

class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    SetVariable(name_, value);
  }
  ~ScopedVariable() { UnsetVariable(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
};

// HOME on a folder of the test's own for the life of the object, so the real player keeps
// its settings there and never in the user's; then HOME is as it was.
class PrivateHome {
 public:
  explicit PrivateHome(const std::string& folder) {
    if (const char* home = std::getenv("HOME")) kept_ = home;
    std::filesystem::create_directories(folder);
    SetVariable("HOME", folder);
  }
  ~PrivateHome() {
    if (kept_) {
      SetVariable("HOME", *kept_);
    } else {
      UnsetVariable("HOME");
    }
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::optional<std::string> kept_;
};

}  // namespace orv::testing
