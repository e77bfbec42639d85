/*
 * Runs a modal dialog whose label is rewritten once a second and which accepts itself at zero,
 * while its button rejects it. StartCountdown refreshes the texts, takes a fresh template and
 * starts the timer; each TimerTimer then puts the seconds left into that template.
 */
#include "playback/ui/CountdownUnit.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "localization/Langunit.h"
#include "localization/ui/Translation.h"

namespace orv {

TCountdownForm::TCountdownForm(QWidget* parent)
    : QDialog(parent),
      label_(new QLabel(this)),
      cancel_(new QPushButton(QStringLiteral("Mégsem"), this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("CountdownForm"));
  setWindowTitle(QStringLiteral("Kikapcsolás"));
  setModal(true);
  setFixedSize(242, 85);
  label_->setObjectName(QStringLiteral("Label"));
  label_->setGeometry(0, 0, 242, 41);
  label_->setTextFormat(Qt::RichText);
  label_->setText(designed_text_);
  connect(label_, &QLabel::linkActivated, this,
          [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  cancel_->setGeometry((242 - 75) / 2, 50, 75, 25);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { TimerTimer(); });
  // However the dialog ends, the count stops with it.
  connect(this, &QDialog::finished, timer_, &QTimer::stop);
}

void TCountdownForm::StartCountdown(int seconds) {
  // One more than asked, because the direct TimerTimer call below takes one off at once: for 10
  // the label opens with 10, and zero comes ten ticks later.
  remaining_ = seconds + 1;
  ApplyCountdownLanguage();
  // The label still shows the last number of an earlier countdown; each count starts from
  // the text with its "%s".
  template_ = designed_text_;
  TimerTimer();
  timer_->start();
}

void TCountdownForm::TimerTimer() {
  --remaining_;
  // A copy is filled in, so that template_ keeps its "%s" for the next tick.
  QString text = template_;
  text.replace(QStringLiteral("%s"), QString::number(remaining_));
  label_->setText(text);
  if (remaining_ <= 0) {
    timer_->stop();
    accept();
  }
}

void TCountdownForm::ApplyCountdownLanguage() {
  setWindowTitle(FromBytes(LangText("Shutdown", "100", ToBytes(windowTitle()))));
  const std::string text = LangText("Shutdown", "101", "");
  // An empty text leaves designed_text_ as it was: the built-in sentence, or the one an earlier
  // call put there.
  if (!text.empty()) {
    designed_text_ =
        QStringLiteral("<p align=\"center\">") + FromBytes(text) + QStringLiteral("</p>");
  }
  label_->setText(designed_text_);
  TranslateComponent({cancel_}, "Shutdown", "102");
}

}  // namespace orv
