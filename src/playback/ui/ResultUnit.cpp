#include "ResultUnit.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "Translation.h"

namespace orv {

TResultForm::TResultForm(QWidget* parent)
    : QWidget(parent, Qt::Tool), memo_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("ResultForm"));
  setWindowTitle(QStringLiteral("MPlayer kimenet"));
  resize(504, 332);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Keeps appending cheap however long the output grows.
  memo_->setUndoRedoEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo_);
}

void TResultForm::ClearOutput() { memo_->clear(); }

void TResultForm::AddLine(const QString& text) {
  memo_->appendPlainText(text);
  ScrollToEnd();
}

void TResultForm::AddLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  QString text = FromBytes(lines.front());
  for (size_t i = 1; i < lines.size(); ++i) text += QLatin1Char('\n') + FromBytes(lines[i]);
  memo_->appendPlainText(text);
  ScrollToEnd();
}

void TResultForm::ScrollToEnd() {
  memo_->moveCursor(QTextCursor::End);
  memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
}

void TResultForm::ApplyResultLanguage() {
  const QString caption = TranslatedText("ResultWindow", "100");
  if (!caption.isEmpty()) setWindowTitle(caption);
}

void TResultForm::showEvent(QShowEvent* event) {
  ApplyResultLanguage();
  QWidget::showEvent(event);
}

}  // namespace orv
