// A file dialog's title and filter, held until the dialog is shown. The dialog itself is
// made only when it is needed, which keeps it off the start-up path; language tables
// translate the title like any control's text.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace orv {

class FileDialogSpec : public QObject {
 public:
  enum class Kind { kOpen, kSave };
  FileDialogSpec(QObject* parent, const char* name, QString title, Kind kind = Kind::kOpen);

  QString title;
  QString filter;  // "description|patterns|description|patterns", patterns joined by ';'
  // Where the dialog opens; after a choice, the folder of the chosen file.
  QString folder;
  // A save dialog gives a name typed without extension the chosen filter's extension, or
  // this one when the filter names no single extension (as "*.*" does).
  QString default_extension;
  // An open dialog that lets the user choose several existing files.
  bool several = false;

  // The filter as Qt's name filters: "description (*.a *.b)", the patterns shown once.
  QStringList NameFilters() const;
  // Shows the dialog; the chosen file (bytes that are not UTF-8 as their escapes, see
  // FromBytes), or empty when the user cancels. An empty `start_folder` opens in `folder`.
  QString Execute(QWidget* parent, const QString& start_folder = QString());
  // Shows the dialog; the chosen files as bytes in the dialog's order, none when the user
  // cancels.
  std::vector<std::string> ExecuteFiles(QWidget* parent, const QString& start_folder = QString());

  // Stands in for the user in tests: gets the prepared dialog in place of showing it and
  // returns the chosen files as the dialog hands them over (none: cancelled).
  using Answer = std::function<QList<QUrl>(QFileDialog& dialog)>;
  static Answer& TestAnswer();
  // Shows a prepared dialog, or hands it to the test seam; the chosen files as URLs.
  static QList<QUrl> Show(QFileDialog& dialog);

 private:
  void Prepare(QFileDialog& dialog);

  Kind kind_;
};

// The desktop's folder picker, owned by `owner`, with `title`: opens at `folder` and, when the
// user chooses a folder, puts its path (as bytes) there and returns true.
bool BrowseForFolder(QWidget* owner, const QString& title, std::string& folder);

}  // namespace orv
