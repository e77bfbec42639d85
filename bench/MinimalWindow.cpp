// The reference for the start-up benchmark: the smallest Qt Widgets program with a window.
// With "--text" the window also shows one line of text, which brings in the fonts. With
// "--widgets" it shows the kinds and numbers of controls the main window has (a tab bar,
// eight editable combo boxes, twelve buttons, six check boxes, eight labels, a slider, a
// two-column list), placed but without any logic, settings or files behind them. With
// "--repaint SECONDS" it shows them too, and below them a bar as wide as the control strip's
// position slider whose mark moves a pixel five times a second, repainting only the stretch
// it moved over, as the strip does while a clip plays; it ends after SECONDS. The pixels go
// to the X server as Orvane sends them, in the requests rather than through shared memory.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <cstdlib>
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
  // Eight editable combo boxes: four for names typed or chosen, four with a list of choices
  // (16, 9, 9 and 3 of them).
  for (int i = 0; i < 4; ++i) Put<QComboBox>(&window, 8, 32 + 24 * i, 377, 21)->setEditable(true);
  for (const int entries : {16, 9, 9, 3}) {
    auto* list = Put<QComboBox>(&window, 392, 32 + 24 * (entries % 4), 73, 21);
    list->setEditable(true);
    for (int i = 1; i <= entries; ++i) list->addItem(QString::number(i));
    list->setCurrentIndex(-1);
  }
  for (int i = 0; i < 12; ++i) {
    Put<QPushButton>(&window, 8 + 38 * i, 256, 33, 25)->setText(QStringLiteral("Start"));
  }
  for (int i = 0; i < 6; ++i) {
    Put<QCheckBox>(&window, 8 + 140 * (i % 2), 160 + 18 * (i / 2), 130, 17)
        ->setText(QString::fromUtf8("Teljes képernyő"));
  }
  for (int i = 0; i < 8; ++i) {
    Put<QLabel>(&window, 300, 130 + 14 * i, 120, 17)->setText(QString::fromUtf8("Hangerő"));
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

// A groove with a mark, painted over its own background.
class Bar : public QWidget {
 public:
  explicit Bar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void Step() {
    const QRect was = Mark();
    at_ = (at_ + 1) % (width() - kMark);
    update(was.united(Mark()));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().window());
    painter.fillRect(QRect(0, height() / 2 - 2, at_, 4), palette().highlight());
    painter.fillRect(QRect(at_, height() / 2 - 2, width() - at_, 4), palette().mid());
    painter.fillRect(Mark(), palette().button());
  }

 private:
  static constexpr int kMark = 16;
  QRect Mark() const { return QRect(at_, 0, kMark, height()); }
  int at_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
  const bool repaint = argc > 2 && std::strcmp(argv[1], "--repaint") == 0;
  if (repaint) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QWidget window;
  window.resize(473, 458);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel(QStringLiteral("MPlayer extra paraméterek"), &window);
    label->move(8, 112);
  }
  if (argc > 1 && (std::strcmp(argv[1], "--widgets") == 0 || repaint)) AddControls(window);
  QTimer steps;
  if (repaint) {
    window.resize(473, 520);
    auto* bar = Put<Bar>(&window, 48, 470, 377, 25);
    steps.setTimerType(Qt::PreciseTimer);
    QObject::connect(&steps, &QTimer::timeout, bar, &Bar::Step);
    steps.start(200);
    QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, &QApplication::quit);
  }
  window.show();
  return QApplication::exec();
}
