// The player output window: the command line, what the player printed, and its exit line.
// A tool window kept for the whole run and shown on demand.
//
// It keeps the command line and the latest OutputTail::kKeptLines lines after it; between
// the two, one line says how many were left out. The view follows the kept lines a slice at
// a time, at most once a refresh interval while lines keep coming, so neither a flood nor
// hours of output take the window's time or the process's memory.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "playback/OutputTail.h"

class QTimer;

class QPlainTextEdit;

namespace orv {

class TResultForm : public QWidget {
 public:
  explicit TResultForm(QWidget* parent = nullptr);

  void ClearOutput();
  // Appends a line and scrolls to the end.
  void AddLine(const QString& text);
  // Appends several lines (the player's output arrives in batches).
  void AddLines(std::vector<std::string> lines);
  // True while kept lines wait for the view.
  bool HasPendingLines() const;
  // The caption from the language files, when they have one.
  void ApplyResultLanguage();

  QPlainTextEdit* Memo() const { return memo_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Brings the view one slice closer to the kept lines.
  void ShowSlice();
  // Takes the oldest `count` output lines out of the view.
  void RemoveShownLines(uint64_t count);
  // The line that counts the lines left out, after the command line.
  void ShowLeftOut(uint64_t count);
  void ScrollToEnd();

  QPlainTextEdit* memo_;
  QTimer* refresh_;
  OutputTail tail_;
  bool arrived_ = false;  // lines came since the last slice
  // What the view holds: the command line, the count of lines left out (once there are
  // any), and the output lines numbered shown_first_ to shown_end_ - 1.
  bool head_shown_ = false;
  bool left_out_shown_ = false;
  uint64_t shown_left_out_ = 0;
  uint64_t shown_first_ = 0;
  uint64_t shown_end_ = 0;
};

}  // namespace orv
