// The player output window: the command line, everything the player printed, and its exit
// line. A tool window kept for the whole run and shown on demand.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QPlainTextEdit;

namespace orv {

class TResultForm : public QWidget {
 public:
  explicit TResultForm(QWidget* parent = nullptr);

  void ClearOutput();
  // Appends a line and scrolls to the end.
  void AddLine(const QString& text);
  // Appends several lines at once (the player's output arrives in batches).
  void AddLines(const std::vector<std::string>& lines);
  // The caption from the language files, when they have one.
  void ApplyResultLanguage();

  QPlainTextEdit* Memo() const { return memo_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ScrollToEnd();
  QPlainTextEdit* memo_;
};

}  // namespace orv
