#include "localization/ui/FileDialogSpec.h"

#include <QFileDialog>
#include <QRegularExpression>

#include "util/PathRules.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

// The extension a name filter stands for: "mpl" for "Playlist files (*.mpl)", empty for
// "Any file (*.*)" and for filters of several patterns.
QString FilterExtension(const QString& name_filter) {
  static const QRegularExpression single(QStringLiteral("\\(\\*\\.([^*?. ()]+)\\)$"));
  const QRegularExpressionMatch match = single.match(name_filter);
  return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

FileDialogSpec::FileDialogSpec(QObject* parent, const char* name, QString dialog_title, Kind kind)
    : QObject(parent), title(std::move(dialog_title)), kind_(kind) {
  setObjectName(QLatin1String(name));
}

FileDialogSpec::Answer& FileDialogSpec::TestAnswer() {
  static Answer answer;
  return answer;
}

QStringList FileDialogSpec::NameFilters() const {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // A description that shows its patterns already ("Playlist files (*.mpl)") has them
    // replaced by the patterns in Qt's form, which Qt reads from the last parentheses.
    static const QRegularExpression shown(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)$"));
    description.remove(shown);
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

QList<QUrl> FileDialogSpec::Show(QFileDialog& dialog) {
  if (const Answer& answer = TestAnswer()) return answer(dialog);
  // The URLs, not the file names: the desktop's dialog hands over bytes that are not UTF-8
  // as percent escapes, which the names would have lost.
  if (dialog.exec() == QDialog::Accepted) return dialog.selectedUrls();
  return {};
}

void FileDialogSpec::Prepare(QFileDialog& dialog) {
  dialog.setNameFilters(NameFilters());
  dialog.setAcceptMode(kind_ == Kind::kSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (kind_ == Kind::kSave) {
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
}

QString FileDialogSpec::Execute(QWidget* parent, const QString& start_folder) {
  QFileDialog dialog(parent, title, start_folder.isEmpty() ? folder : start_folder);
  Prepare(dialog);
  const auto extension_of = [this](const QString& name_filter) {
    const QString extension = FilterExtension(name_filter);
    return extension.isEmpty() ? default_extension : extension;
  };
  if (kind_ == Kind::kSave) {
    // The dialog adds the extension itself, so that it asks about overwriting the file
    // that will really be written.
    dialog.setDefaultSuffix(extension_of(dialog.selectedNameFilter()));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& name_filter) {
      dialog.setDefaultSuffix(extension_of(name_filter));
    });
  }
  const QList<QUrl> chosen = Show(dialog);
  if (chosen.isEmpty()) return {};
  std::string name = LocalFileBytes(chosen.front());
  if (kind_ == Kind::kSave && FileExtension(name).empty()) {
    const QString extension = extension_of(dialog.selectedNameFilter());
    if (!extension.isEmpty()) name += "." + ToBytes(extension);
  }
  folder = FromBytes(FolderPart(name));
  return FromBytes(name);
}

std::vector<std::string> FileDialogSpec::ExecuteFiles(QWidget* parent,
                                                      const QString& start_folder) {
  QFileDialog dialog(parent, title, start_folder.isEmpty() ? folder : start_folder);
  Prepare(dialog);
  std::vector<std::string> names;
  for (const QUrl& url : Show(dialog)) names.push_back(LocalFileBytes(url));
  if (!names.empty()) folder = FromBytes(FolderPart(names.front()));
  return names;
}

bool BrowseForFolder(QWidget* owner, const QString& title, std::string& folder) {
  QFileDialog dialog(owner, title, FromBytes(folder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  const QList<QUrl> chosen = FileDialogSpec::Show(dialog);
  if (chosen.isEmpty()) return false;
  folder = LocalFileBytes(chosen.front());
  return true;
}

}  // namespace orv
