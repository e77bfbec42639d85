#include "platform/qt/QtDesktopOpener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QUrl>

namespace orv {

bool QtDesktopOpener::OpenFile(const std::string& path) {
  // Escaped byte by byte, so that a name that is not UTF-8 still names its file.
  const QByteArray escaped = QByteArray::fromStdString(path).toPercentEncoding("/");
  return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray("file://") + escaped));
}

void QtDesktopOpener::OpenUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url)));
}

}  // namespace orv
