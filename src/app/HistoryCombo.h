// An editable combo box with a list of recently used entries: the text is added to the list
// when the box loses the focus, and typing completes from the list, ignoring case.
#pragma once

#include <QComboBox>

#include <string>
#include <vector>

namespace orv {

class HistoryCombo : public QComboBox {
 public:
  explicit HistoryCombo(QWidget* parent);

  // Replaces the list; the text in the edit field stays as it is.
  void SetHistory(const std::vector<std::string>& entries);
  std::vector<std::string> History() const;
  // Appends the current text unless it is empty or already listed (compared without case).
  void AddTextToHistory();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orv
