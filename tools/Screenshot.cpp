// Draws the main window in a chosen language, with the playlist shown or hidden, into a PNG
// file. Used to keep the pictures in docs/ current:
//   screenshot LANG_FOLDER LANGUAGE(enu or empty) PLAYLIST(1/0) OUT.png
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>

#include "MainUnit.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 5) return 2;
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  QDir().mkpath(program.filePath(QStringLiteral("lang")));
  for (const QString& file :
       QDir(QString::fromLocal8Bit(argv[1])).entryList({QStringLiteral("*.lng")})) {
    QFile::copy(QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + file,
                program.filePath(QStringLiteral("lang/") + file));
  }
  std::ofstream(folder + "orv.ini")
      << "[Main]\r\nLanguage=" << argv[2] << "\r\nPlaylist=" << argv[3]
      << "\r\nLastFile=/home/anna/Filmek/Egy film.avi\r\n";
  orv::TORVMainForm window({{folder, ""}, false, nullptr, "", {}});
  window.FormCreate();
  window.show();
  QTimer::singleShot(500, [&] {
    window.grab().save(QString::fromLocal8Bit(argv[4]));
    app.quit();
  });
  return QApplication::exec();
}
