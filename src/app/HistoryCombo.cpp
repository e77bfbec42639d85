#include "app/HistoryCombo.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

#include "localization/ui/Translation.h"

namespace orv {

HistoryCombo::HistoryCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(12);
  completer()->setCompletionMode(QCompleter::InlineCompletion);
  completer()->setCaseSensitivity(Qt::CaseInsensitive);
  // The completed text takes the entry's own letter case, with the completed part selected.
  connect(
      completer(), qOverload<const QString&>(&QCompleter::highlighted), this,
      [this](const QString& entry) {
        QLineEdit* edit = lineEdit();
        const int typed = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (!entry.startsWith(edit->text().left(typed), Qt::CaseInsensitive)) return;
        edit->setText(entry);
        edit->setSelection(static_cast<int>(entry.size()), typed - static_cast<int>(entry.size()));
      });
}

void HistoryCombo::SetHistory(const std::vector<std::string>& entries) {
  const QString text = currentText();
  clear();
  for (const std::string& entry : entries) addItem(FromBytes(entry));
  setCurrentIndex(-1);
  setEditText(text);
}

std::vector<std::string> HistoryCombo::History() const {
  std::vector<std::string> entries;
  for (int i = 0; i < count(); ++i) entries.push_back(ToBytes(itemText(i)));
  return entries;
}

void HistoryCombo::AddTextToHistory() {
  const QString text = currentText();
  if (text.isEmpty() || findText(text, Qt::MatchFixedString) >= 0) return;
  const QString kept = text;
  addItem(kept);
  setCurrentIndex(-1);
  setEditText(kept);
}

void HistoryCombo::keyPressEvent(QKeyEvent* event) {
  // An entry completed in place is taken as it stands, and Enter goes on to the window's
  // default button, as it does for a typed text; the line edit would keep Enter for itself.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && lineEdit() != nullptr && lineEdit()->hasSelectedText()) lineEdit()->end(false);
  QComboBox::keyPressEvent(event);
}

void HistoryCombo::focusOutEvent(QFocusEvent* event) {
  AddTextToHistory();
  QComboBox::focusOutEvent(event);
}

}  // namespace orv
