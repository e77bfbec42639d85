// What the output window keeps of a player's output: the first line (the command line the
// player was started with) and the latest lines after it, at most a fixed number. A player
// that prints errors for hours would otherwise take all memory; what falls between the two
// is counted, so the window can say how many lines it left out.
//
// Lines are numbered from 0 in the order they came after the first line; the kept ones are
// the numbers FirstKept() to End() - 1, and FirstKept() lines were left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace orv {

class OutputTail {
 public:
  // How many lines after the first one are kept. The exit line is the last line of a run,
  // so it is always among them.
  static constexpr size_t kKeptLines = 5000;

  explicit OutputTail(size_t kept = kKeptLines) : kept_(kept == 0 ? 1 : kept) {}

  void Clear();
  // The first line after Clear becomes the head; every later one joins the tail, and the
  // oldest tail line goes once there are more than the kept number.
  void Add(std::string line);

  const std::optional<std::string>& Head() const { return head_; }
  uint64_t FirstKept() const { return end_ - lines_.size(); }
  uint64_t End() const { return end_; }
  uint64_t LeftOut() const { return FirstKept(); }
  // A kept line by its number: FirstKept() <= number < End().
  const std::string& Line(uint64_t number) const {
    return lines_[static_cast<size_t>(number - FirstKept())];
  }

 private:
  size_t kept_;
  std::optional<std::string> head_;
  std::deque<std::string> lines_;
  uint64_t end_ = 0;
};

}  // namespace orv
