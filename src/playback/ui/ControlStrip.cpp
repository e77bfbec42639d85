#include "playback/ui/ControlStrip.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>

#include "localization/ui/Translation.h"
#include "playback/ui/MediaIcons.h"

namespace orv {
namespace {

// The strip's keys, as the player's own keys are: each presses its button.
struct StripKey {
  Qt::Key key;
  QPushButton* TControlStrip::*button;
};

constexpr StripKey kStripKeys[] = {
    {Qt::Key_Space, &TControlStrip::btnPlayPause}, {Qt::Key_Left, &TControlStrip::btnBack10},
    {Qt::Key_Right, &TControlStrip::btnForward10}, {Qt::Key_Down, &TControlStrip::btnBack60},
    {Qt::Key_Up, &TControlStrip::btnForward60},    {Qt::Key_PageUp, &TControlStrip::btnPrevious},
    {Qt::Key_PageDown, &TControlStrip::btnNext},   {Qt::Key_M, &TControlStrip::btnMute},
};

bool IsStripKey(const QKeyEvent& event) {
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  return std::any_of(std::begin(kStripKeys), std::end(kStripKeys),
                     [&](const StripKey& k) { return k.key == event.key(); });
}

// Whether the control with the focus uses `key` itself, so that the strip leaves it alone: a
// text field and a list use every one of the strip's keys (a list finds rows by their first
// letter), a slider its arrows and pages, the tab bar Left and Right, a button or check box
// Space. Qt's moving of the focus between buttons by the arrows is no use of theirs.
bool FocusKeepsKey(const QWidget* focus, int key) {
  if (focus == nullptr) return false;
  if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QComboBox*>(focus) ||
      qobject_cast<const QAbstractSpinBox*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
      qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractItemView*>(focus)) {
    return true;
  }
  if (qobject_cast<const QAbstractSlider*>(focus)) return key != Qt::Key_Space && key != Qt::Key_M;
  if (qobject_cast<const QTabBar*>(focus)) return key == Qt::Key_Left || key == Qt::Key_Right;
  if (qobject_cast<const QAbstractButton*>(focus)) return key == Qt::Key_Space;
  return false;
}

// A click on the groove puts the handle where the click was, and the user holds it from there.
class ClickToPositionStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// The position slider, drawn by itself: a thin groove filled up to a round handle, in the
// palette's colours. It repaints only when its handle moves by a pixel, and then only the
// stretch from where the handle stood to where it stands, over its own background: the
// reports come five times a second, and over a film's length its value changes at each while
// the handle stands still for half a minute. A repaint copies pictures drawn once for its
// size and colours (the groove filled, the groove empty, the handle): drawing the round
// shapes smoothly again at every move cost more than all the rest of a report. The style
// still places the groove and the handle, so clicks and drags land where they do on any
// slider.
class PositionBar : public QSlider {
 public:
  explicit PositionBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // Its background is its own: the strip beneath is not painted again at each move.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void sliderChange(SliderChange change) override {
    const QRect handle = HandleRect();
    if (change == SliderValueChange && shown_handle_.isValid()) {
      if (handle != shown_handle_) update(shown_handle_.united(handle));
    } else {
      QSlider::sliderChange(change);
    }
    shown_handle_ = handle;
  }
  // A resized slider is painted whole.
  void resizeEvent(QResizeEvent* event) override {
    shown_handle_ = HandleRect();
    QSlider::resizeEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    const QRect handle = HandleRect();
    const Pictures& drawn = Drawn();
    QPainter painter(this);
    const QRect area = event->rect();
    if (!isEnabled()) {
      painter.drawPixmap(area, drawn.empty, Scaled(area, drawn.empty));
      return;
    }
    // Filled up to the handle's middle, empty from there; the handle hides the seam.
    const int split = handle.center().x() + 1;
    const QRect filled = area.intersected(QRect(0, 0, split, height()));
    const QRect empty = area.intersected(QRect(split, 0, width() - split, height()));
    if (!filled.isEmpty()) painter.drawPixmap(filled, drawn.filled, Scaled(filled, drawn.filled));
    if (!empty.isEmpty()) painter.drawPixmap(empty, drawn.empty, Scaled(empty, drawn.empty));
    if (handle.intersects(area)) {
      painter.drawPixmap(handle.center() - drawn.knob_centre, drawn.knob);
    }
  }

 private:
  static constexpr int kGroove = 4;

  // The pictures a repaint copies, for one size, one set of colours and one pixel ratio.
  struct Pictures {
    QSize size;
    qint64 colours = 0;
    qreal ratio = 0;
    QPixmap filled;
    QPixmap empty;
    QPixmap knob;
    QPoint knob_centre;  // in the handle's own coordinates
  };

  // `rect` of the widget in the pixels of `picture`.
  static QRectF Scaled(const QRect& rect, const QPixmap& picture) {
    const qreal ratio = picture.devicePixelRatio();
    return QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                  rect.height() * ratio);
  }

  QPixmap Blank(QSize size, const QColor& fill) const {
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    return picture;
  }

  // A picture of the whole slider with its groove filled to its end, or empty.
  QPixmap Groove(const QBrush& fill) const {
    const QPalette& colours = palette();
    QPixmap picture = Blank(size(), colours.window().color());
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRect place = Place(QStyle::SC_SliderGroove);
    const QRectF groove(place.left(), place.center().y() - kGroove / 2.0 + 0.5, place.width(),
                        kGroove);
    painter.setBrush(fill);
    painter.drawRoundedRect(groove, kGroove / 2.0, kGroove / 2.0);
    return picture;
  }

  const Pictures& Drawn() {
    const qint64 colours = palette().cacheKey();
    const qreal ratio = devicePixelRatioF();
    if (drawn_.size == size() && drawn_.colours == colours && drawn_.ratio == ratio) {
      return drawn_;
    }
    const QPalette& palette_now = palette();
    drawn_.size = size();
    drawn_.colours = colours;
    drawn_.ratio = ratio;
    drawn_.empty = Groove(palette_now.mid());
    drawn_.filled = Groove(palette_now.highlight());
    const QRect handle = HandleRect();
    drawn_.knob = Blank(handle.size(), Qt::transparent);
    drawn_.knob_centre = handle.center() - handle.topLeft();
    QPainter painter(&drawn_.knob);
    painter.setRenderHint(QPainter::Antialiasing);
    const int diameter = std::min(handle.width(), handle.height()) - 1;
    const QRectF knob(drawn_.knob_centre.x() + 0.5 - diameter / 2.0,
                      drawn_.knob_centre.y() + 0.5 - diameter / 2.0, diameter, diameter);
    painter.setPen(QPen(palette_now.color(QPalette::Dark), 1.0));
    painter.setBrush(palette_now.button());
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    return drawn_;
  }

  // Where the style puts the groove or the handle now.
  QRect Place(QStyle::SubControl part) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, part, this);
  }
  QRect HandleRect() const { return Place(QStyle::SC_SliderHandle); }

  QRect shown_handle_;
  Pictures drawn_;
};

// The height of the strip's two rows: the position with its times, and the buttons.
constexpr int kRowHeight = 25;

QPushButton* StripButton(QWidget* parent, const char* name, const QString& text = {}) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  // A click leaves the focus where it was, so that the keys go on acting after it; Tab still
  // reaches the strip's buttons.
  button->setFocusPolicy(Qt::TabFocus);
  button->setAutoDefault(false);
  if (text.isEmpty()) {
    button->setFixedSize(33, kRowHeight);
  } else {
    button->setFixedHeight(kRowHeight);
    button->setMinimumWidth(45);
  }
  return button;
}

QLabel* TimeLabel(QWidget* parent, const char* name, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(alignment | Qt::AlignVCenter);
  // Of a fixed size in both directions: a new text, once a second, then repaints the label
  // alone instead of laying the strip out again.
  label->setFixedSize(label->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00")),
                      kRowHeight);
  return label;
}

// The strip's texts: section, key, control, and whether the text is the control's tool tip.
struct TextRow {
  const char* section;
  const char* key;
  QWidget* (*target)(TControlStrip&);
  bool tip;
};

const TextRow kStripTexts[] = {
    {"ControlStrip", "100", [](TControlStrip& s) -> QWidget* { return s.btnBack60; }, false},
    {"ControlStrip", "101", [](TControlStrip& s) -> QWidget* { return s.btnBack10; }, false},
    {"ControlStrip", "102", [](TControlStrip& s) -> QWidget* { return s.btnForward10; }, false},
    {"ControlStrip", "103", [](TControlStrip& s) -> QWidget* { return s.btnForward60; }, false},
    {"ControlStrip", "200", [](TControlStrip& s) -> QWidget* { return s.btnPlayPause; }, true},
    {"ControlStrip", "201", [](TControlStrip& s) -> QWidget* { return s.btnBack60; }, true},
    {"ControlStrip", "202", [](TControlStrip& s) -> QWidget* { return s.btnBack10; }, true},
    {"ControlStrip", "203", [](TControlStrip& s) -> QWidget* { return s.btnForward10; }, true},
    {"ControlStrip", "204", [](TControlStrip& s) -> QWidget* { return s.btnForward60; }, true},
    {"ControlStrip", "205", [](TControlStrip& s) -> QWidget* { return s.btnPrevious; }, true},
    {"ControlStrip", "206", [](TControlStrip& s) -> QWidget* { return s.btnNext; }, true},
    {"ControlStrip", "207", [](TControlStrip& s) -> QWidget* { return s.btnMute; }, true},
    {"ControlStrip", "208", [](TControlStrip& s) -> QWidget* { return s.tbPosition; }, true},
    {"ControlStrip", "209", [](TControlStrip& s) -> QWidget* { return s.tbStripVolume; }, true},
};

}  // namespace

TControlStrip::TControlStrip(PlaylistCommands& playlist, QWidget* parent)
    : QWidget(parent),
      playlist_(playlist),
      play_icon_(MediaIcon(MediaSymbol::kPlay)),
      pause_icon_(MediaIcon(MediaSymbol::kPause)),
      sound_icon_(MediaIcon(MediaSymbol::kSound)),
      muted_icon_(MediaIcon(MediaSymbol::kMuted)) {
  setObjectName(QStringLiteral("ControlStrip"));
  // It may lie over controls that the window's designed size hides.
  setAutoFillBackground(true);
  auto* bevel = new QFrame(this);
  bevel->setObjectName(QStringLiteral("Bevel"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setFixedHeight(2);

  lElapsed = TimeLabel(this, "lElapsed", Qt::AlignRight);
  lLength = TimeLabel(this, "lLength", Qt::AlignLeft);
  tbPosition = new PositionBar(this);
  tbPosition->setObjectName(QStringLiteral("tbPosition"));
  tbPosition->setRange(0, PositionSlider::kSteps);
  tbPosition->setToolTip(QStringLiteral("Pozíció: húzza, vagy kattintson oda, ahová ugrana"));
  // Its keys are the window's: the arrows step as they do anywhere else.
  tbPosition->setFocusPolicy(Qt::NoFocus);
  auto* click_style = new ClickToPositionStyle;
  click_style->setParent(tbPosition);
  tbPosition->setStyle(click_style);
  // A turn of the wheel would move the handle without a seek.
  tbPosition->installEventFilter(this);

  btnPrevious = StripButton(this, "btnPrevious");
  btnPrevious->setIcon(MediaIcon(MediaSymbol::kPrevious));
  btnPrevious->setToolTip(QStringLiteral("Előző sor a listában (Page Up)"));
  btnBack60 = StripButton(this, "btnBack60", QStringLiteral("-1 perc"));
  btnBack60->setToolTip(QStringLiteral("1 perccel vissza (Le nyíl)"));
  btnBack10 = StripButton(this, "btnBack10", QStringLiteral("-10 mp"));
  btnBack10->setToolTip(QStringLiteral("10 másodperccel vissza (Bal nyíl)"));
  btnPlayPause = StripButton(this, "btnPlayPause");
  btnPlayPause->setToolTip(QStringLiteral("Lejátszás / szünet (Szóköz)"));
  btnForward10 = StripButton(this, "btnForward10", QStringLiteral("+10 mp"));
  btnForward10->setToolTip(QStringLiteral("10 másodperccel előre (Jobb nyíl)"));
  btnForward60 = StripButton(this, "btnForward60", QStringLiteral("+1 perc"));
  btnForward60->setToolTip(QStringLiteral("1 perccel előre (Fel nyíl)"));
  btnNext = StripButton(this, "btnNext");
  btnNext->setIcon(MediaIcon(MediaSymbol::kNext));
  btnNext->setToolTip(QStringLiteral("Következő sor a listában (Page Down)"));
  btnMute = StripButton(this, "btnMute");
  btnMute->setToolTip(QStringLiteral("Némítás (M)"));
  tbStripVolume = new QSlider(Qt::Horizontal, this);
  tbStripVolume->setObjectName(QStringLiteral("tbStripVolume"));
  tbStripVolume->setRange(0, 100);
  tbStripVolume->setPageStep(10);
  tbStripVolume->setFixedWidth(100);
  tbStripVolume->setFocusPolicy(Qt::TabFocus);
  tbStripVolume->setToolTip(QStringLiteral("Hangerő"));

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(8, 0, 8, 6);
  rows->setSpacing(4);
  rows->addWidget(bevel);
  auto* position = new QHBoxLayout;
  position->setSpacing(6);
  position->addWidget(lElapsed);
  position->addWidget(tbPosition, 1);
  position->addWidget(lLength);
  rows->addLayout(position);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  for (QPushButton* button :
       {btnPrevious, btnBack60, btnBack10, btnPlayPause, btnForward10, btnForward60, btnNext}) {
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  buttons->addWidget(btnMute);
  buttons->addWidget(tbStripVolume);
  rows->addLayout(buttons);

  connect(btnPlayPause, &QPushButton::clicked, this, [this] {
    if (player_ != nullptr) player_->TogglePause();
  });
  connect(btnBack60, &QPushButton::clicked, this, [this] { Step(-60); });
  connect(btnBack10, &QPushButton::clicked, this, [this] { Step(-10); });
  connect(btnForward10, &QPushButton::clicked, this, [this] { Step(10); });
  connect(btnForward60, &QPushButton::clicked, this, [this] { Step(60); });
  connect(btnPrevious, &QPushButton::clicked, this, [this] { playlist_.Previous(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { playlist_.Next(); });
  connect(btnMute, &QPushButton::clicked, this, [this] {
    if (player_ != nullptr) player_->SetMuted(!state_.muted);
  });
  connect(tbPosition, &QSlider::sliderPressed, this, [this] {
    position_.Grab(tbPosition->sliderPosition());
    ShowPosition();
  });
  connect(tbPosition, &QSlider::sliderMoved, this, [this](int value) {
    position_.Drag(value);
    ShowPosition();
  });
  connect(tbPosition, &QSlider::sliderReleased, this, [this] {
    const std::optional<double> to = position_.Release();
    if (to && player_ != nullptr) player_->SeekTo(*to);
    ShowPosition();
  });
  // The reports set the volume with the slider's signals blocked: only the user's changes
  // reach the player.
  connect(tbStripVolume, &QSlider::valueChanged, this, [this](int percent) {
    if (player_ != nullptr) player_->SetVolume(percent);
  });
  BuildShortcuts();
  ShowState({});
}

void TControlStrip::BuildShortcuts() {
  for (const StripKey& key : kStripKeys) {
    // The strip's child: active while the strip shows, in the strip's window.
    auto* shortcut = new QShortcut(QKeySequence(key.key), this);
    connect(shortcut, &QShortcut::activated, this->*key.button, &QPushButton::click);
  }
  // What the focused control keeps, it says on the key's way to the shortcuts; the window
  // hears of every key its controls did not claim.
  window()->installEventFilter(this);
}

bool TControlStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tbPosition && event->type() == QEvent::Wheel) return true;
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsStripKey(*key) && FocusKeepsKey(QApplication::focusWidget(), key->key())) {
      key->accept();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TControlStrip::ShowState(const PlaybackState& state) {
  state_ = state;
  // A new medium, or none: a held handle and a seek on its way belong to the last one.
  if (state.status == PlaybackStatus::kStopped) position_ = PositionSlider();
  position_.Report(state.position, state.length);
  // The buttons show what a press does; an icon set again would repaint them at each report.
  const auto show_icon = [](QPushButton* button, const QIcon& icon) {
    if (button->icon().cacheKey() != icon.cacheKey()) button->setIcon(icon);
  };
  show_icon(btnPlayPause, state.status == PlaybackStatus::kPlaying ? pause_icon_ : play_icon_);
  show_icon(btnMute, state.muted ? muted_icon_ : sound_icon_);
  btnPrevious->setEnabled(playlist_.CanGoPrevious());
  btnNext->setEnabled(playlist_.CanGoNext());
  if (!tbStripVolume->isSliderDown()) {
    const QSignalBlocker quiet(tbStripVolume);
    tbStripVolume->setValue(std::clamp(state.volume, 0, 100));
  }
  ShowPosition();
}

void TControlStrip::ShowPosition() {
  // Let go by the disabling when the length goes away while the handle is held.
  tbPosition->setEnabled(position_.Seekable());
  tbPosition->setValue(position_.Value());
  lElapsed->setText(FromBytes(TimeText(position_.ShownPosition())));
  lLength->setText(FromBytes(TimeText(position_.Length())));
}

void TControlStrip::Step(double seconds) {
  const std::optional<double> move = StepSeek(state_.position, state_.length, seconds);
  if (move && player_ != nullptr) player_->SeekBy(*move);
}

void TControlStrip::ApplyLanguage() {
  for (const TextRow& row : kStripTexts) {
    QWidget* target = row.target(*this);
    if (!row.tip) {
      TranslateComponent({target}, row.section, row.key);
    } else if (const QString tip = TranslatedText(row.section, row.key); !tip.isEmpty()) {
      target->setToolTip(tip);
    }
  }
}

}  // namespace orv
