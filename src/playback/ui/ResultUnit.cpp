#include "playback/ui/ResultUnit.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "localization/Langunit.h"
#include "localization/ui/Translation.h"
#include "util/Utils.h"

namespace orv {

namespace {

// Lines put into the view in one turn of the event loop.
constexpr uint64_t kSliceLines = 2000;
// While lines keep coming, the view follows them at most this often.
constexpr int kRefreshMs = 25;

}  // namespace

TResultForm::TResultForm(QWidget* parent)
    : QWidget(parent, Qt::Tool), memo_(new QPlainTextEdit(this)), refresh_(new QTimer(this)) {
  connect(refresh_, &QTimer::timeout, this, [this] {
    if (!HasPendingLines()) {
      refresh_->stop();
      return;
    }
    ShowSlice();
    // A flood is followed at the refresh rate; once it stops, the rest is shown at once.
    refresh_->setInterval(arrived_ ? kRefreshMs : 0);
    arrived_ = false;
  });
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
  // Keeps appending and dropping lines cheap however long the output grows.
  memo_->setUndoRedoEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo_);
  // Esc puts the window away, as it does any tool window.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::hide);
}

void TResultForm::ClearOutput() {
  refresh_->stop();
  tail_.Clear();
  memo_->clear();
  head_shown_ = left_out_shown_ = arrived_ = false;
  shown_left_out_ = shown_first_ = shown_end_ = 0;
}

bool TResultForm::HasPendingLines() const {
  return shown_end_ < tail_.End() || (!head_shown_ && tail_.Head());
}

void TResultForm::AddLine(const QString& text) {
  tail_.Add(ToBytes(text));
  ShowSlice();
  if (HasPendingLines() && !refresh_->isActive()) refresh_->start(0);
}

void TResultForm::AddLines(std::vector<std::string> lines) {
  if (lines.empty()) return;
  for (std::string& line : lines) tail_.Add(std::move(line));
  arrived_ = true;
  // The first lines after a quiet spell show at once; what follows them within the refresh
  // interval waits for it.
  if (!refresh_->isActive()) {
    ShowSlice();
    refresh_->start(kRefreshMs);
  }
}

void TResultForm::ShowSlice() {
  QTextCursor cursor(memo_->document());
  if (!head_shown_ && tail_.Head()) {
    cursor.insertText(FromBytes(*tail_.Head()));
    head_shown_ = true;
  }
  const uint64_t first = tail_.FirstKept();
  if (first > shown_first_) {
    RemoveShownLines(std::min(first, shown_end_) - shown_first_);
    shown_first_ = first;
    shown_end_ = std::max(shown_end_, first);
  }
  if (first > 0) ShowLeftOut(first);
  const uint64_t end = std::min(tail_.End(), shown_end_ + kSliceLines);
  if (end > shown_end_) {
    QString text;
    for (uint64_t number = shown_end_; number < end; ++number) {
      text += QLatin1Char('\n');
      text += FromBytes(tail_.Line(number));
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    shown_end_ = end;
  }
  ScrollToEnd();
}

void TResultForm::RemoveShownLines(uint64_t count) {
  if (count == 0) return;
  QTextDocument* document = memo_->document();
  const int first_block = left_out_shown_ ? 2 : 1;
  QTextCursor cursor(document);
  if (count < shown_end_ - shown_first_) {
    cursor.setPosition(document->findBlockByNumber(first_block).position());
    cursor.setPosition(
        document->findBlockByNumber(first_block + static_cast<int>(count)).position(),
        QTextCursor::KeepAnchor);
  } else {
    // Every output line goes, with the line break before the first of them.
    cursor.setPosition(document->findBlockByNumber(first_block).position() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

void TResultForm::ShowLeftOut(uint64_t count) {
  if (left_out_shown_ && count == shown_left_out_) return;
  std::string text = LangText("ResultWindow", "101", "... %n sor kimaradt ...");
  ReplaceAll(text, "%n", std::to_string(count));
  QTextDocument* document = memo_->document();
  QTextCursor cursor(document);
  if (left_out_shown_) {
    const QTextBlock line = document->findBlockByNumber(1);
    cursor.setPosition(line.position());
    cursor.setPosition(line.position() + line.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(FromBytes(text));
  } else {
    const QTextBlock head = document->firstBlock();
    cursor.setPosition(head.position() + head.length() - 1);
    cursor.insertText(QLatin1Char('\n') + FromBytes(text));
    left_out_shown_ = true;
  }
  shown_left_out_ = count;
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
