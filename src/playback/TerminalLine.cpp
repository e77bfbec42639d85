#include "playback/TerminalLine.h"

namespace orv {
namespace {

constexpr char kEscape = '\x1b';

// Bytes shown as they are: printable ASCII, the tab, and every byte of a multi-byte
// character.
bool IsShown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte != 0x7f) || byte == '\t';
}

}  // namespace

void TerminalLine::AppendShown(std::string_view run) {
  if (returned_) {
    text_.clear();
    returned_ = false;
  }
  // Byte by byte, the line would be emptied each time it reached kMaxLine + 1 bytes: what is
  // left is the tail of the run after the last such emptying.
  const size_t total = text_.size() + run.size();
  if (total <= kMaxLine) {
    text_.append(run);
  } else {
    text_.assign(run.substr(run.size() - total % (kMaxLine + 1)));
  }
}

void TerminalLine::Append(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (escape_ == Escape::kNone) {
      // The common case: a run of plain text goes in at once.
      size_t end = i;
      while (end < bytes.size() && IsShown(bytes[end])) ++end;
      if (end > i) {
        AppendShown(bytes.substr(i, end - i));
        i = end;
        continue;
      }
      const char c = bytes[i++];
      if (c == '\r') {
        returned_ = true;
      } else if (c == kEscape) {
        escape_ = Escape::kStart;
      }
      continue;  // other control bytes are not shown
    }
    const auto c = static_cast<unsigned char>(bytes[i++]);
    switch (escape_) {
      case Escape::kStart:
        if (c == '[') {
          escape_ = Escape::kControl;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          escape_ = Escape::kString;
        } else if (c < 0x20 || c > 0x2f) {
          escape_ = Escape::kNone;  // a final byte; 0x20-0x2f are intermediates
        }
        break;
      case Escape::kControl:
        if (c < 0x20 || c > 0x3f) escape_ = Escape::kNone;  // a final byte ends it
        break;
      case Escape::kString:
        if (c == '\a') escape_ = Escape::kNone;
        if (c == static_cast<unsigned char>(kEscape)) escape_ = Escape::kStringEscape;
        break;
      case Escape::kStringEscape:
        escape_ = c == '\\' ? Escape::kNone : Escape::kString;
        break;
      case Escape::kNone:
        break;
    }
  }
}

std::string TerminalLine::Take() {
  std::string line = std::move(text_);
  text_.clear();
  returned_ = false;
  escape_ = Escape::kNone;
  return line;
}

std::string CleanOutputLine(std::string_view raw) {
  TerminalLine line;
  line.Append(raw);
  return line.Take();
}

}  // namespace orv
