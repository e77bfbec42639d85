/*
 * Asks for one file extension and keeps it only in checked form. btnOkClick sends the typed text
 * through CheckTypedExtension: a good result is stored and closes the dialog, a refused one is
 * explained through show_message and leaves the dialog open. The constructor builds everything
 * with the built-in texts, and ApplyLanguage can replace them afterwards; both end up fitting the
 * buttons to their captions. The free functions for message boxes, button widths, font and
 * placement do not depend on this dialog.
 */
#include "settings/ui/AddExtensionUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "localization/Langunit.h"
#include "localization/ui/Translation.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

constexpr char kCaption[] = "Kiterjesztés hozzáadása";
constexpr char kEmptyText[] = "Írj be egy kiterjesztést, például: .mkv";
constexpr char kForbiddenText[] =
    "A kiterjesztésben nem lehet szóköz, tabulátor, sortörés, sem ezek egyike: "
    "; / \\ : * ? \" < > |";
constexpr std::string_view kForbiddenCharacters = ";/\\:*?\"<>|";
constexpr int kButtonWidth = 75;

// Takes an unsigned char because bytes from 0x80 up, as in UTF-8 letters, would be negative in a
// signed char and count as being below the blank. As it is, an accented letter passes.
bool Forbidden(unsigned char c) {
  return c <= ' ' || c == 0x7F ||
         kForbiddenCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// The returned function holds `parent` as a plain pointer, so it must not be called after that
// widget is gone. The dialog below keeps its own in a member, which ends with it.
MessageBoxFunction RealMessageBox(QWidget* parent) {
  return [parent](QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QMessageBox::StandardButtons buttons) {
    // Over the dialog that asks, which may be one opened above `parent`.
    QWidget* modal = QApplication::activeModalWidget();
    QMessageBox box(icon, caption, text, buttons, modal != nullptr ? modal : parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
}

// Measures with the button's present font, style and text, so it has to run again after any of
// them changes. The "&" that marks a shortcut letter adds no width.
void FitButtonToText(QPushButton* button, int minimum_width) {
  const QStyle* style = button->style();
  const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
  const int frame = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                         style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
  // A little air, so that the focus frame does not touch the letters.
  button->setFixedWidth(std::max(minimum_width, text + frame + 6));
}

// The size is in pixels, like the fixed size of the dialog, so the two stay in proportion at any
// font resolution. Child widgets without a font of their own inherit it.
void UseDesignedFont(QWidget* window) {
  QFont designed = window->font();
  designed.setPixelSize(11);
  designed.setStretch(QFont::SemiCondensed);
  window->setFont(designed);
}

// Uses the window's present size, so the size must be set first. The available area leaves out the
// desktop's panels.
void CenterOnDesktop(QWidget* window) {
  const QWidget* owner = window->parentWidget();
  QScreen* screen = owner != nullptr ? owner->screen() : QApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

// " mkv " becomes ".mkv", "..." counts as empty and "a b" is refused for its inner blank. Only
// blanks are trimmed: a tab at either end stays and is refused as forbidden.
TypedExtension CheckTypedExtension(std::string_view typed) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {{}, TypedExtension::Problem::kEmpty};
  typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
  std::string extension(typed);
  // front() needs at least one character, which the return for all-blank text above ensures.
  if (extension.front() != '.') extension.insert(extension.begin(), '.');
  if (extension.find_first_not_of('.') == std::string::npos) {
    return {{}, TypedExtension::Problem::kEmpty};
  }
  if (std::any_of(extension.begin(), extension.end(),
                  [](char c) { return Forbidden(static_cast<unsigned char>(c)); })) {
    return {{}, TypedExtension::Problem::kForbiddenCharacter};
  }
  return {extension, TypedExtension::Problem::kNone};
}

TAddExtensionForm::TAddExtensionForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AddExtensionForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  UseDesignedFont(this);
  show_message = RealMessageBox(this);

  edExt = new QLineEdit(this);
  edExt->setObjectName(QStringLiteral("edExt"));
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter in the edit field then presses OK.
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QString::fromUtf8("Mégsem"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 10, 8, 8);
  layout->addWidget(edExt);
  layout->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Comes after the font and the captions are set, since the widths are measured from them.
  FitButtons();
  setFixedSize(kClientWidth, kClientHeight);
  CenterOnDesktop(this);

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  // Cancelling does not touch the stored extension, so it stays empty if OK never succeeded.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAddExtensionForm::ApplyLanguage() {
  setWindowTitle(FromBytes(LangText("FileAssoc", "200", ToBytes(windowTitle()))));
  TranslateComponent({btnOk}, "FileAssoc", "201");
  TranslateComponent({btnCancel}, "FileAssoc", "202");
  // The widths are fixed and do not follow a new caption by themselves.
  FitButtons();
}

void TAddExtensionForm::FitButtons() {
  FitButtonToText(btnOk, kButtonWidth);
  FitButtonToText(btnCancel, kButtonWidth);
}

void TAddExtensionForm::btnOkClick() {
  const TypedExtension typed = CheckTypedExtension(ToBytes(edExt->text()));
  if (typed.problem == TypedExtension::Problem::kNone) {
    // Stored before accept(), so that whatever runs on the dialog's closing already finds it.
    extension_ = typed.extension;
    accept();
    return;
  }
  const bool empty = typed.problem == TypedExtension::Problem::kEmpty;
  const std::string text = empty ? LangText("FileAssoc", "203", kEmptyText)
                                 : LangText("FileAssoc", "204", kForbiddenText);
  show_message(QMessageBox::Warning, windowTitle(), FromBytes(text), QMessageBox::Ok);
  edExt->setFocus();
  // With the refused text selected, typing replaces it at once.
  edExt->selectAll();
}

}  // namespace orv
