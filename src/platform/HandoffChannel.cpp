#include "HandoffChannel.h"

namespace orv {

std::string HandoffBlockName(HandoffProcessId sender) {
  return "orv-ipc-" + std::to_string(sender);
}

void EncodeHandoffMessage(uint32_t code, unsigned char (&bytes)[4]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(code >> (8 * i));
}

uint32_t DecodeHandoffMessage(const unsigned char (&bytes)[4]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return code;
}

}  // namespace orv
