// The reference for the start-up benchmark: the smallest Qt Widgets program with a window.
// With "--text" the window also shows one line of text, which brings in the fonts. With
// "--widgets" it shows the kinds and numbers of controls the main window has (a tab bar,
// editable combo boxes, buttons, check boxes, labels, a slider, a two-column list), placed
// but without any logic, settings or files behind them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTreeView>
#include <QWidget>

#include <cstring>

namespace {

template <typename T>
T* Put(QWidget* parent, int left, int top, int width, int height) {
  auto* widget = new T(parent);
  widget->setGeometry(left, top, width, height);
  return widget;
}

void AddControls(QWidget& window) {
  auto* tabs = Put<QTabBar>(&window, 8, 8, 457, 22);
  for (const char* text : {"Média fájl", "DVD meghajtó", "DVD mappa"}) {
    tabs->addTab(QString::fromUtf8(text));
  }
  for (int i = 0; i < 4; ++i) Put<QComboBox>(&window, 8, 32 + 24 * i, 377, 21)->setEditable(true);
  Put<QComboBox>(&window, 8, 128, 145, 21);
  for (int i = 0; i < 12; ++i) {
    Put<QPushButton>(&window, 8 + 38 * i, 256, 33, 25)->setText(QStringLiteral("Start"));
  }
  for (int i = 0; i < 10; ++i) {
    Put<QCheckBox>(&window, 8 + 140 * (i % 2), 160 + 18 * (i / 2), 130, 17)
        ->setText(QString::fromUtf8("Teljes képernyő"));
  }
  for (int i = 0; i < 3; ++i) {
    Put<QLabel>(&window, 300, 150 + 20 * i, 120, 17)->setText(QString::fromUtf8("Hangerő"));
  }
  auto* slider = Put<QSlider>(&window, 288, 216, 177, 25);
  slider->setOrientation(Qt::Horizontal);
  Put<QFrame>(&window, 8, 104, 457, 2)->setFrameShape(QFrame::HLine);
  auto* panel = Put<QFrame>(&window, 8, 288, 457, 161);
  auto* list = Put<QTreeView>(panel, 1, 1, 455, 159);
  auto* model = new QStandardItemModel(0, 2, list);
  model->setHorizontalHeaderLabels({QString::fromUtf8("Média"), QString::fromUtf8("Felirat")});
  list->setModel(model);
  list->setRootIsDecorated(false);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(473, 458);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel(QStringLiteral("MPlayer extra paraméterek"), &window);
    label->move(8, 112);
  }
  if (argc > 1 && std::strcmp(argv[1], "--widgets") == 0) AddControls(window);
  window.show();
  return QApplication::exec();
}
