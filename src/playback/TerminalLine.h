// One line of the player's output as a terminal would show it. The player redraws its status
// line in place: it ends each state with a carriage return (and an "erase below" escape), so
// a terminal shows only the latest state. Here a carriage return likewise lets the next text
// replace the line, escape sequences vanish, and other control bytes are dropped, so the
// output window holds readable lines and the latest status line once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

class TerminalLine {
 public:
  // A line that grows past this many bytes without a carriage return is emptied, so that
  // endless output without line breaks does not grow without bound.
  static constexpr size_t kMaxLine = 2000;

  // Adds output bytes that belong to the current line (no line feed among them). An escape
  // sequence may be split between calls.
  void Append(std::string_view bytes);
  // The line as shown; the next Append starts a new line.
  std::string Take();

 private:
  enum class Escape {
    kNone,
    kStart,         // after ESC
    kControl,       // ESC [ ...: parameters until a final byte
    kString,        // ESC ] (and the other string introducers): text until BEL or ESC backslash
    kStringEscape,  // ESC inside a string
  };

  void AppendShown(std::string_view run);

  std::string text_;
  bool returned_ = false;  // a carriage return came: the next shown text replaces the line
  Escape escape_ = Escape::kNone;
};

// `raw` (one line without its line feed) as a terminal shows it.
std::string CleanOutputLine(std::string_view raw);

}  // namespace orv
