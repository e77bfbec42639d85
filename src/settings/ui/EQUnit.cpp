#include "settings/ui/EQUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "localization/Langunit.h"
#include "localization/ui/Translation.h"
#include "util/Text.h"

namespace orv {
namespace {

constexpr std::array<const char*, kEqBandCount> kBandTexts = {"31.25", "62.5", "125", "250", "500",
                                                              "1k",    "2k",   "4k",  "8k",  "16k"};
constexpr int kTickInterval = 20;
constexpr const char* kUnstorableNameText =
    "A beállítás neve nem tartalmazhat \"]\" jelet vagy sortörést, és nem kezdődhet \"[\" "
    "vagy \";\" jellel.";
constexpr const char* kDefaultNameText =
    "Ez a név az alapértéké, amely mindig 0 dB; válassz másik nevet.";

QLabel* Text(QWidget* parent, const QString& name, const QString& text, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(align);
  return label;
}

// Entry 0 of the preset list: all bands at 0 dB, with no section in the file.
QString DefaultPresetName() { return FromBytes(LangText("Equalizer", "101", "Alapérték")); }

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

// Buttons as wide as their texts need: three of them share the bottom row with the list.
void FitButtonWidth(QPushButton* button) {
  const QString text = QString(button->text()).remove(QLatin1Char('&'));
  button->setFixedWidth(std::max(52, button->fontMetrics().horizontalAdvance(text) + 20));
}

}  // namespace

TEQForm::TEQForm(Options& options, EqualizerPresets presets, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      options_(options),
      presets_(std::move(presets)) {
  setObjectName(QStringLiteral("EQForm"));
  setWindowTitle(QStringLiteral("Ekvalizer"));
  setFixedSize(kClientWidth, kClientHeight);
  show_message = [this](const QString& title, const QString& text) {
    QMessageBox::warning(this, title, text);
  };
  BuildControls();
  RefreshPresets();
  Select(0);
  RefreshButtons();
}

void TEQForm::BuildControls() {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(2);
  // The scale beside the first slider: its top, middle and bottom.
  auto* scale = new QVBoxLayout;
  scale->setContentsMargins(0, 0, 4, 0);
  Label1 = Text(this, QStringLiteral("Label1"), QStringLiteral("+12 dB"), Qt::AlignRight);
  Label2 = Text(this, QStringLiteral("Label2"), QStringLiteral("0 dB"), Qt::AlignRight);
  Label3 = Text(this, QStringLiteral("Label3"), QStringLiteral("-12 dB"), Qt::AlignRight);
  scale->addWidget(Label1);
  scale->addStretch();
  scale->addWidget(Label2);
  scale->addStretch();
  scale->addWidget(Label3);
  grid->addLayout(scale, 0, 0);
  for (int band = 0; band < kEqBandCount; ++band) {
    auto* slider = new QSlider(Qt::Vertical, this);
    slider->setObjectName(QStringLiteral("TrackBar%1").arg(band + 1));
    slider->setRange(-kEqBandLimit, kEqBandLimit);
    // The minimum at the top, as the gain rises upwards; the keys move the handle the way
    // their arrows point.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
    slider->setPageStep(kTickInterval);
    slider->setTickInterval(kTickInterval);
    slider->setTickPosition(QSlider::TicksLeft);
    slider->setValue(0);
    connect(slider, &QSlider::valueChanged, this,
            [this, band](int position) { options_.eq_bands[band] = position; });
    Bands[band] = slider;
    grid->addWidget(slider, 0, band + 1, Qt::AlignHCenter);
    BandLabels[band] = Text(this, QStringLiteral("Label%1").arg(band + 4),
                            QLatin1String(kBandTexts[band]), Qt::AlignHCenter);
    grid->addWidget(BandLabels[band], 1, band + 1);
    grid->setColumnStretch(band + 1, 1);
  }

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);

  Label14 = Text(this, QStringLiteral("Label14"), QStringLiteral("Beállítások"),
                 Qt::AlignLeft | Qt::AlignVCenter);
  comboPreset = new QComboBox(this);
  comboPreset->setObjectName(QStringLiteral("comboPreset"));
  comboPreset->setEditable(true);
  // A typed name is saved by its button only, and stays as typed: no entry is made on Enter,
  // and no completion turns it into an existing preset's name.
  comboPreset->setInsertPolicy(QComboBox::NoInsert);
  comboPreset->setCompleter(nullptr);
  comboPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  comboPreset->setMinimumContentsLength(6);
  Label14->setBuddy(comboPreset);
  btnSave = Button(this, "btnSave", QStringLiteral("Ment"));
  btnDel = Button(this, "btnDel", QStringLiteral("Töröl"));
  btnClose = Button(this, "btnClose", QStringLiteral("Bezár"));
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  bottom->addWidget(Label14);
  bottom->addWidget(comboPreset, 1);
  for (QPushButton* button : {btnSave, btnDel, btnClose}) {
    FitButtonWidth(button);
    bottom->addWidget(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  layout->addLayout(grid, 1);
  layout->addWidget(Bevel1);
  layout->addLayout(bottom);

  connect(comboPreset, &QComboBox::activated, this, [this](int index) {
    selected_ = index;
    comboPresetChange();
  });
  connect(comboPreset->lineEdit(), &QLineEdit::textEdited, this, [this] {
    selected_ = -1;
    comboPresetChange();
  });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { hide(); });
  // Esc works as the close button does.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          [this] { hide(); });
}

EqBands TEQForm::SliderBands() const {
  EqBands bands{};
  for (int band = 0; band < kEqBandCount; ++band) bands[band] = Bands[band]->value();
  return bands;
}

std::string TEQForm::GetEQSettings() const { return orv::GetEQSettings(SliderBands()); }

bool TEQForm::SetEQSettings(const std::string& text) {
  EqBands bands = SliderBands();
  const bool usable = orv::SetEQSettings(text, bands);
  for (int band = 0; band < kEqBandCount; ++band) Bands[band]->setValue(bands[band]);
  return usable;
}

std::string TEQForm::GetPresetName() const {
  return selected_ == 0 ? std::string() : ToBytes(comboPreset->currentText());
}

void TEQForm::SelectPreset(const std::string& name) {
  Select(name.empty() ? 0 : FindPreset(FromBytes(name)));
}

int TEQForm::FindPreset(const QString& name) const {
  // As the presets file finds names: the same bytes first, else ASCII letters in either case.
  const std::string wanted = ToBytes(name);
  for (int i = 0; i < comboPreset->count(); ++i) {
    if (ToBytes(comboPreset->itemText(i)) == wanted) return i;
  }
  for (int i = 0; i < comboPreset->count(); ++i) {
    if (EqualsIgnoringCase(ToBytes(comboPreset->itemText(i)), wanted)) return i;
  }
  return -1;
}

void TEQForm::Select(int index) {
  comboPreset->setCurrentIndex(index);
  if (index < 0) comboPreset->setEditText(QString());
  selected_ = index;
}

void TEQForm::RefreshPresets() {
  const QString remembered = comboPreset->currentText();
  comboPreset->clear();
  for (const std::string& name : presets_.Names()) comboPreset->addItem(FromBytes(name));
  comboPreset->insertItem(0, DefaultPresetName());
  Select(FindPreset(remembered));
}

void TEQForm::ApplyLanguage() {
  setWindowTitle(FromBytes(LangText("Equalizer", "100", ToBytes(windowTitle()))));
  TranslateComponent({btnClose}, "Equalizer", "102");
  TranslateComponent({btnSave}, "Equalizer", "103");
  TranslateComponent({btnDel}, "Equalizer", "104");
  TranslateComponent({Label14}, "Equalizer", "105");
  for (QPushButton* button : {btnSave, btnDel, btnClose}) FitButtonWidth(button);
  // A language whose preset row does not fit the designed width widens the window just
  // enough; every other language keeps the designed size. The preset row's layout keeps its
  // last measure until it is invalidated itself.
  for (int item = 0; item < layout()->count(); ++item) {
    if (QLayout* row = layout()->itemAt(item)->layout()) row->invalidate();
  }
  layout()->invalidate();
  setFixedSize(std::max(kClientWidth, layout()->minimumSize().width()), kClientHeight);
  // The default preset is named in the new language at once, not only at the next refresh.
  comboPreset->setItemText(0, DefaultPresetName());
  if (selected_ == 0) comboPreset->setEditText(comboPreset->itemText(0));
}

void TEQForm::RefreshButtons() {
  // A name of blanks alone cannot be saved; one that cannot be stored is refused on saving,
  // with the reason.
  btnSave->setEnabled(selected_ != 0 &&
                      CheckPresetName(ToBytes(comboPreset->currentText())) != PresetName::kEmpty);
  btnDel->setEnabled(selected_ >= 1);
}

void TEQForm::comboPresetChange() {
  RefreshButtons();
  if (selected_ == 0 && !comboPreset->currentText().isEmpty()) {
    for (QSlider* band : Bands) band->setValue(0);
  } else if (selected_ >= 1) {
    SetEQSettings(presets_.Value(ToBytes(comboPreset->currentText())));
  }
}

void TEQForm::btnSaveClick() {
  const std::string name = ToBytes(comboPreset->currentText());
  // A preset of the default's name would be listed under it and could never be chosen.
  if (comboPreset->currentText().compare(DefaultPresetName(), Qt::CaseInsensitive) == 0) {
    show_message(QApplication::applicationName(),
                 FromBytes(LangText("Equalizer", "107", kDefaultNameText)));
    return;
  }
  if (!presets_.Save(name, GetEQSettings())) {
    if (CheckPresetName(name) == PresetName::kUnstorable) {
      show_message(QApplication::applicationName(),
                   FromBytes(LangText("Equalizer", "106", kUnstorableNameText)));
    }
    return;
  }
  RefreshPresets();
  RefreshButtons();
}

void TEQForm::btnDelClick() {
  if (selected_ < 1) return;
  presets_.Delete(ToBytes(comboPreset->currentText()));
  // The deleted name may live on in another letter case; the box empties all the same.
  comboPreset->setEditText(QString());
  RefreshPresets();
  RefreshButtons();
}

}  // namespace orv
