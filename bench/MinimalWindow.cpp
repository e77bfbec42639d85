// The reference for the start-up benchmark: the smallest Qt Widgets program with a window.
// With "--text" the window also shows one line of text, which brings in the fonts.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(473, 458);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel(QStringLiteral("MPlayer extra paraméterek"), &window);
    label->move(8, 112);
  }
  window.show();
  return QApplication::exec();
}
