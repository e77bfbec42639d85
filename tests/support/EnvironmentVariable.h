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

}  // namespace orv::testing
