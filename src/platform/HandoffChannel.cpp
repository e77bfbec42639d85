/*
 * Turns process ids into block names and message codes into four bytes, and back again. Each pair
 * must stay exact inverses, as two processes rely on them to understand each other.
 */
#include "platform/HandoffChannel.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace orv {

namespace {
constexpr std::string_view kBlockPrefix = "orv-ipc-";
}  // namespace

std::string HandoffBlockName(HandoffProcessId sender) {
  return std::string(kBlockPrefix) + std::to_string(sender);
}

std::optional<HandoffProcessId> HandoffBlockSender(const std::string& name) {
  // The minimum keeps a name shorter than the prefix from wrapping the unsigned subtraction. Ten
  // digits are enough for 4294967295, and they cannot overflow the 64-bit sum.
  const size_t digits = name.size() - std::min(name.size(), kBlockPrefix.size());
  if (!name.starts_with(kBlockPrefix) || digits == 0 || digits > 10) return std::nullopt;
  uint64_t pid = 0;
  for (size_t i = kBlockPrefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (pid > UINT32_MAX || HandoffBlockName(static_cast<HandoffProcessId>(pid)) != name) {
    return std::nullopt;  // leading zeros name no block
  }
  return static_cast<HandoffProcessId>(pid);
}

void EncodeHandoffMessage(uint32_t code, unsigned char (&bytes)[4]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(code >> (8 * i));
}

uint32_t DecodeHandoffMessage(const unsigned char (&bytes)[4]) {
  uint32_t code = 0;
  // Widened before the shift, because a byte of 128 or more moved up 24 bits would not fit a
  // signed int.
  for (int i = 0; i < 4; ++i) code |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return code;
}

}  // namespace orv
