// The player output window: the command line, everything the player printed, and its exit
// line. A tool window kept for the whole run and shown on demand.
#pragma once

#include <QWidget>

#include <deque>
#include <string>
#include <vector>

class QTimer;

class QPlainTextEdit;

namespace orv {

class TResultForm : public QWidget {
 public:
  explicit TResultForm(QWidget* parent = nullptr);

  void ClearOutput();
  // Appends a line and scrolls to the end.
  void AddLine(const QString& text);
  // Appends several lines (the player's output arrives in batches). Long output is shown in
  // slices, so the window keeps answering however fast the player writes.
  void AddLines(std::vector<std::string> lines);
  // True while lines wait for their slice.
  bool HasPendingLines() const { return !pending_.empty(); }
  // The caption from the language files, when they have one.
  void ApplyResultLanguage();

  QPlainTextEdit* Memo() const { return memo_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ScrollToEnd();
  void ShowPendingSlice();

  QPlainTextEdit* memo_;
  QTimer* slicer_;
  std::deque<QString> pending_;
};

}  // namespace orv
