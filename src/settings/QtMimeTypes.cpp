// The shared MIME database through Qt Core, which reads the same files the desktop does.
#include <QMimeDatabase>
#include <QMimeType>
#include <QString>

#include "settings/DesktopFileAssociations.h"
#include "settings/MediaTypes.h"
#include "util/Text.h"

namespace orv {

MimeTypeLookup QtMimeTypeLookup() {
  return [](const std::string& ext) -> std::optional<MimeTypeInfo> {
    if (ext.size() < 2 || ext.front() != '.') return std::nullopt;
    const QMimeDatabase database;
    if (EqualsIgnoringCase(ext, kPlaylistExtension)) {
      // Not the subtitle type the database gives the extension: the playlists' own.
      const QMimeType own = database.mimeTypeForName(QLatin1String(kPlaylistMimeType));
      return MimeTypeInfo{kPlaylistMimeType, own.isValid() ? own.comment().toStdString()
                                                           : std::string(kPlaylistTypeComment)};
    }
    const QMimeType type = database.mimeTypeForFile(
        QStringLiteral("file") + QString::fromUtf8(ext.data(), static_cast<qsizetype>(ext.size())),
        QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return std::nullopt;
    const QByteArray name = type.name().toUtf8();
    const QByteArray comment = type.comment().toUtf8();
    return MimeTypeInfo{name.toStdString(), comment.toStdString()};
  };
}

}  // namespace orv
