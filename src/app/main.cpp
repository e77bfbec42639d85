// The process entry of Orvane.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvane"));
  QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Orvane"));
  window.resize(480, 320);
  window.show();
  return QApplication::exec();
}
