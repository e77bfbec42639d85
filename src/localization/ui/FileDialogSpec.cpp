#include "FileDialogSpec.h"

#include <QFileDialog>

namespace orv {

FileDialogSpec::FileDialogSpec(QObject* parent, const char* name, QString dialog_title, Kind kind)
    : QObject(parent), title(std::move(dialog_title)), kind_(kind) {
  setObjectName(QLatin1String(name));
}

QStringList FileDialogSpec::NameFilters() const {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

QString FileDialogSpec::Execute(QWidget* parent, const QString& folder) const {
  QFileDialog dialog(parent, title, folder);
  dialog.setNameFilters(NameFilters());
  dialog.setAcceptMode(kind_ == Kind::kSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(kind_ == Kind::kSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace orv
