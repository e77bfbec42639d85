/*
 * Puts translated texts into Qt objects and loads the translation of Qt's own texts. A text is
 * looked up through the English fallback, and only one that is not empty goes on to the object,
 * where its exact class decides which setter receives it. Separately, a language code is turned
 * into a locale name, whose qtbase translation takes the place of the one installed before.
 */
#include "localization/ui/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTranslator>

#include <typeinfo>
#include <utility>

#include "localization/Langunit.h"
#include "localization/ui/FileDialogSpec.h"
#include "util/Text.h"

namespace orv {
namespace {

// The exact class, as the language tables expect: a subclass is another kind of control.
template <typename Widget>
Widget* Exactly(QObject* object) {
  // The null test has to come first, since typeid of a dereferenced null pointer throws.
  return object != nullptr && typeid(*object) == typeid(Widget) ? static_cast<Widget*>(object)
                                                                : nullptr;
}

}  // namespace

QString SetComponentText(const TextTarget& target, const QString& text) {
  QObject* object = target.object;
  if (auto* label = Exactly<QLabel>(object)) {
    label->setText(text);
  } else if (auto* button = Exactly<QPushButton>(object)) {
    button->setText(text);
  } else if (auto* check = Exactly<QCheckBox>(object)) {
    check->setText(text);
  } else if (auto* action = Exactly<QAction>(object)) {
    action->setText(text);
  } else if (auto* dialog = Exactly<FileDialogSpec>(object)) {
    // Only the stored title changes; Execute and ExecuteFiles read it when they build the dialog,
    // so it shows the next time one opens.
    dialog->title = text;
  } else if (auto* tabs = Exactly<QTabBar>(object); tabs && target.index >= 0) {
    // A tab bar given without an index, which defaults to -1, fails this test and ends as the
    // wrong class.
    tabs->setTabText(target.index, text);
  } else if (auto* header = Exactly<QHeaderView>(object); header && target.index >= 0) {
    header->model()->setHeaderData(target.index, header->orientation(), text);
  } else {
    return kWrongClass;
  }
  return {};
}

QString TranslatedText(const char* section, const char* key) {
  return FromBytes(LangTextFallback(section, key));
}

QString TranslateComponent(const TextTarget& target, const char* section, const char* key) {
  const QString text = TranslatedText(section, key);
  // A missing text returns before the class is looked at, so an unsupported control reports its
  // error only once a text exists for it.
  return text.isEmpty() ? QString() : SetComponentText(target, text);
}

void TranslateHint(QCheckBox* check_box, const char* section, const char* key) {
  const QString text = TranslatedText(section, key);
  if (!text.isEmpty()) check_box->setToolTip(text);
  // Qt shows a tool tip exactly when it has one.
}

QString QtLocaleOf(const std::string& language_code) {
  // The language files are named by the three-letter codes of the Windows locales; most
  // begin with the two letters of the language, these do not.
  static const std::pair<const char*, const char*> kOthers[] = {
      {"", "hu"},    {"esp", "es"},    {"plk", "pl"},    {"csy", "cs"},    {"sve", "sv"},
      {"dan", "da"}, {"ptb", "pt_BR"}, {"chs", "zh_CN"}, {"cht", "zh_TW"}, {"jpn", "ja"},
      {"kor", "ko"}, {"ukr", "uk"},    {"sky", "sk"},    {"slv", "sl"},    {"ell", "el"},
  };
  // The table is in lower case, so "JPN" has to become "jpn" to find "ja"; the two-letter rule
  // below would make it "jp".
  const std::string code = AsciiLower(language_code);
  for (const auto& [name, locale] : kOthers) {
    if (code == name) return QLatin1String(locale);
  }
  return QString::fromLatin1(code.substr(0, 2));
}

void UseQtTranslations(const std::string& language_code) {
  static QTranslator* installed = nullptr;
  // The old translator goes before the new one is tried, so a language without a qtbase file does
  // not keep the previous language's texts.
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  auto* translator = new QTranslator;
  if (translator->load(QStringLiteral("qtbase_") + QtLocaleOf(language_code),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    // Installing does not pass ownership to Qt, so the pointer is kept for the next call to remove
    // and delete.
    installed = translator;
  } else {
    delete translator;
  }
}

}  // namespace orv
