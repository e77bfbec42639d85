// A file dialog's title and filter, held until the dialog is shown. The dialog itself is
// made only when it is needed, which keeps it off the start-up path; language tables
// translate the title like any control's text.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace orv {

class FileDialogSpec : public QObject {
 public:
  enum class Kind { kOpen, kSave };
  FileDialogSpec(QObject* parent, const char* name, QString title, Kind kind = Kind::kOpen);

  QString title;
  QString filter;  // "description|patterns|description|patterns", patterns joined by ';'

  // The filter as Qt's name filters: "description (*.a *.b)".
  QStringList NameFilters() const;
  // Shows the dialog; the chosen file, or empty when the user cancels.
  QString Execute(QWidget* parent, const QString& folder = QString()) const;

 private:
  Kind kind_;
};

}  // namespace orv
