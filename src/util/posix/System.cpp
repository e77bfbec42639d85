#include <cstdlib>
#include <cstring>

#include "util/System.h"
#include "util/Utils.h"

namespace orv {

std::string SystemErrorText(int code) {
  // strerrordesc_np knows exactly the defined numbers; strerror_r gives the localized text.
  if (strerrordesc_np(code) == nullptr) return {};
  char buffer[256];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + "\n";
}

std::optional<std::string> EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace orv
