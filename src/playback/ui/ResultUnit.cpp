#include "ResultUnit.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include "Translation.h"

namespace orv {

namespace {

// Lines shown in one turn of the event loop.
constexpr size_t kSliceLines = 2000;

}  // namespace

TResultForm::TResultForm(QWidget* parent)
    : QWidget(parent, Qt::Tool), memo_(new QPlainTextEdit(this)), slicer_(new QTimer(this)) {
  slicer_->setInterval(0);
  connect(slicer_, &QTimer::timeout, this, [this] { ShowPendingSlice(); });
  setObjectName(QStringLiteral("ResultForm"));
  setWindowTitle(QStringLiteral("MPlayer kimenet"));
  resize(504, 332);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setReadOnly(true);
  // Long lines wrap, so the start of every line stays in view and only the vertical scroll
  // bar is needed.
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Keeps appending cheap however long the output grows.
  memo_->setUndoRedoEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo_);
  // Esc puts the window away, as it does any tool window.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::hide);
}

void TResultForm::ClearOutput() {
  pending_.clear();
  slicer_->stop();
  memo_->clear();
}

void TResultForm::AddLine(const QString& text) {
  if (!pending_.empty()) {
    pending_.push_back(text);  // after the lines still waiting
    return;
  }
  memo_->appendPlainText(text);
  ScrollToEnd();
}

void TResultForm::AddLines(std::vector<std::string> lines) {
  for (const std::string& line : lines) pending_.push_back(FromBytes(line));
  if (!pending_.empty() && !slicer_->isActive()) {
    ShowPendingSlice();
    if (!pending_.empty()) slicer_->start();
  }
}

void TResultForm::ShowPendingSlice() {
  const size_t count = std::min(kSliceLines, pending_.size());
  if (count == 0) {
    slicer_->stop();
    return;
  }
  QString text = pending_.front();
  for (size_t i = 1; i < count; ++i) text += QLatin1Char('\n') + pending_[i];
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  memo_->appendPlainText(text);
  // During a burst the view jumps to the end once, when the burst is shown.
  if (pending_.empty()) {
    slicer_->stop();
    ScrollToEnd();
  }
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
