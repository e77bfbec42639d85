// The small dialog that asks for one more media extension for the file types list, and the
// rules for what it accepts.
#pragma once

#include <QDialog>
#include <QMessageBox>

#include <functional>
#include <string>
#include <string_view>

class QLineEdit;
class QPushButton;

namespace orv {

// Shows a message box (icon, caption, text, buttons) and returns the button pressed. The
// file type dialogs show real boxes unless this is replaced; tests answer in their place.
using MessageBoxFunction = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons)>;
MessageBoxFunction RealMessageBox(QWidget* parent);

// Makes a push button as wide as its text needs (never narrower than `minimum_width`), so
// that a row of them fits a small dialog in every language.
void FitButtonToText(QPushButton* button, int minimum_width);
// The face the settings panel and its dialogs are laid out for.
void UseDesignedFont(QWidget* window);
// Places a window in the middle of the desktop it is on (the owner's, else the primary one).
void CenterOnDesktop(QWidget* window);

// What a typed extension becomes. The text is taken without the blanks around it and gets a
// leading "." when it has none. It is refused when nothing but dots is left, or when it holds
// a character that cannot stand in a file name's extension or would break the stored list
// (";") or the open dialog's filter ("|"): blanks, control characters (tab, line breaks),
// and / \ : * ? " < > |. Further dots are fine (".tar.gz").
struct TypedExtension {
  enum class Problem { kNone, kEmpty, kForbiddenCharacter };
  std::string extension;  // with its leading dot; empty when refused
  Problem problem = Problem::kNone;
};
TypedExtension CheckTypedExtension(std::string_view typed);

class TAddExtensionForm : public QDialog {
 public:
  static constexpr int kClientWidth = 226;
  static constexpr int kClientHeight = 85;

  explicit TAddExtensionForm(QWidget* owner = nullptr);

  // The built-in texts, replaced by those the language files give.
  void ApplyLanguage();
  // OK: closes with the extension when the text is one, otherwise says why and stays open
  // for a correction.
  void btnOkClick();
  // The accepted extension, with its leading dot.
  const std::string& Extension() const { return extension_; }

  MessageBoxFunction show_message;

  QLineEdit* edExt = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void FitButtons();

  std::string extension_;
};

}  // namespace orv
