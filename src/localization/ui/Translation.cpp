#include "Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <typeinfo>

#include "FileDialogSpec.h"
#include "Langunit.h"

namespace orv {
namespace {

// The exact class, as the language tables expect: a subclass is another kind of control.
template <typename Widget>
Widget* Exactly(QObject* object) {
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
    dialog->title = text;
  } else if (auto* tabs = Exactly<QTabBar>(object); tabs && target.index >= 0) {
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
  return text.isEmpty() ? QString() : SetComponentText(target, text);
}

void TranslateHint(QCheckBox* check_box, const char* section, const char* key) {
  const QString text = TranslatedText(section, key);
  if (!text.isEmpty()) check_box->setToolTip(text);
  // Qt shows a tool tip exactly when it has one.
}

}  // namespace orv
