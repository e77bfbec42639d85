// Putting language texts into controls. Each window keeps a table of (section, key,
// control); a control whose text no language file supplies keeps its built-in text.
#pragma once

#include <QObject>
#include <QString>

#include <string>

#include "util/ui/Bytes.h"

class QCheckBox;

namespace orv {

// A control, or one tab of a tab bar or one section of a header (with its index).
struct TextTarget {
  QObject* object = nullptr;
  int index = -1;
};

inline const QString kWrongClass = QStringLiteral("wrong class");

// Sets the visible text of a label, button, check box, action, file dialog (its title), tab
// bar tab or header section. Only these exact classes are served: anything else, a subclass
// included, is left untouched and gives the error "wrong class". Empty on success.
QString SetComponentText(const TextTarget& target, const QString& text);

// The text of (section, key) through the English fallback, when there is one.
QString TranslatedText(const char* section, const char* key);

// Puts the fallback text into the target when there is one; the target keeps its text
// otherwise. Returns SetComponentText's error.
QString TranslateComponent(const TextTarget& target, const char* section, const char* key);

// Sets the check box's tool tip from the fallback text when there is one; the tool tip is
// shown exactly when it is not empty.
void TranslateHint(QCheckBox* check_box, const char* section, const char* key);

// The locale of Qt's own texts (the file dialogs' "Look in", "Cancel") for a language file's
// code: "" (the built-in Hungarian) and "hun" give "hu", "enu" "en", "deu" "de".
QString QtLocaleOf(const std::string& language_code);
// Qt's own texts in the language of `language_code`, from the translations Qt installs
// (Debian's qt6-translations-l10n); English where there are none.
void UseQtTranslations(const std::string& language_code);

}  // namespace orv
