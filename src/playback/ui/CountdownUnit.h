// The dialog that counts down before the computer is switched off, and can be cancelled.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

namespace orv {

class TCountdownForm : public QDialog {
 public:
  explicit TCountdownForm(QWidget* parent = nullptr);

  // Prepares a countdown from `seconds`; the caller then runs the dialog with exec(), which
  // ends with Accepted when the count ran out and Rejected when the user cancelled.
  void StartCountdown(int seconds);
  void ApplyCountdownLanguage();
  // One tick of the timer.
  void TimerTimer();

  QLabel* Label() const { return label_; }
  QPushButton* CancelButton() const { return cancel_; }
  QTimer* Timer() const { return timer_; }
  int Remaining() const { return remaining_; }

 private:
  QLabel* label_;
  QPushButton* cancel_;
  QTimer* timer_;
  // The label's text with "%s" where the seconds go: built in, or from the language.
  QString designed_text_ =
      QStringLiteral("<p align=\"center\"><br>A számítógép leáll <b>%s</b> másodperc múlva</p>");
  QString template_;
  int remaining_ = 0;
};

}  // namespace orv
