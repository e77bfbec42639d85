#include "SettingsUnit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

#include <mutex>
#include <system_error>
#include <thread>

#include "Bytes.h"
#include "Conversions.h"
#include "DvdDrives.h"
#include "FileDialogSpec.h"
#include "Langunit.h"
#include "Text.h"
#include "Translation.h"
#include "Utils.h"

namespace orv {
namespace {

using F = TSettingsForm;
using O = Options;

// Check boxes and the options they hold (cbDolbySurroundDecode holds none).
const struct {
  QCheckBox* F::*box;
  bool O::*option;
} kChecks[] = {
    {&F::cbDoubleBuffer, &O::double_buffer},
    {&F::cbDri, &O::dri},
    {&F::cbEq2, &O::graphic_eq},
    {&F::cbYUY2, &O::force_yuy2},
    {&F::cbPostProcessing, &O::post_processing},
    {&F::cbExpand, &O::expand},
    {&F::cbPanScan, &O::pan_scan},
    {&F::cbTransparency, &O::transparency},
    {&F::cbNormalize, &O::normalize},
    {&F::cbExtraStereo, &O::extra_stereo},
    {&F::cbSetChannels, &O::set_channels},
    {&F::cbSubChannel, &O::emulate_subwoofer},
    {&F::cbEqualizer, &O::eq},
    {&F::cbCustomChannelMapping, &O::custom_ac3_mixing},
    {&F::cbDisableScrSaver, &O::disable_scr_saver},
    {&F::cbAutostartDragDrop, &O::auto_start_drag_drop},
    {&F::cbAutostartCmd, &O::auto_start_cmd_line},
    {&F::cbShowResult, &O::show_result_window},
    {&F::cbResultIfUnclean, &O::show_result_on_error_only},
    {&F::cbCaptureOutput, &O::capture_output},
    {&F::cbOneInstance, &O::one_instance_only},
    {&F::cbCache, &O::cache},
    {&F::cbDontCacheHarddisk, &O::dont_cache_harddisk},
    {&F::cbFontScale, &O::set_font_scale},
    {&F::cbSubFontOutline, &O::subfont_outline},
    {&F::cbSubFontBlur, &O::subfont_blur},
};

// Sliders and their positions; the font scale's position is loaded through SelectFontScale.
const struct {
  QSlider* F::*slider;
  int O::*option;
} kSliders[] = {
    {&F::tbPanScan, &O::pan_scan_value},
    {&F::tbExtraStereo, &O::extra_stereo_val},
    {&F::tbPriority, &O::mplayer_priority},
    {&F::tbFontScale, &O::font_scale_position},
    {&F::tbSubFontOutline, &O::subfont_outline_value},
    {&F::tbSubFontBlur, &O::subfont_blur_value},
};

constexpr char kPriorityNames[] = "Alacsony,Normál alatt,Normál,Normál felett,Magas";
constexpr char kRestartText[] = "A beállítások érvénybe léptetéséhez indítsd újra a programot!";
constexpr char kFontDialogTitle[] = "Válaszd ki betűtípust. Csak TrueType/OpenType jó! (*.TTF)";

// The panel's texts in the order they are applied; the page captions first.
enum class TextKind { kText, kHint, kInfoLine, kDescriptionLine, kCaption };
const struct {
  const char* key;
  TextTarget (*target)(F&);
  TextKind kind = TextKind::kText;
} kTexts[] = {
    {"100", [](F& f) { return TextTarget{f.tabPages[F::kVideo]}; }},
    {"101", [](F& f) { return TextTarget{f.tabPages[F::kAudio]}; }},
    {"102", [](F& f) { return TextTarget{f.tabPages[F::kFont]}; }},
    {"103", [](F& f) { return TextTarget{f.tabPages[F::kOther]}; }},
    {"105", [](F& f) { return TextTarget{f.tabPages[F::kNetwork]}; }},
    {"104", [](F& f) { return TextTarget{f.tabPages[F::kInfo]}; }},
    {"221", [](F& f) { return TextTarget{f.cbDoubleBuffer}; }},
    {"222", [](F& f) { return TextTarget{f.cbDri}; }},
    {"223", [](F& f) { return TextTarget{f.cbEq2}; }},
    {"224", [](F& f) { return TextTarget{f.cbYUY2}; }},
    {"225", [](F& f) { return TextTarget{f.cbPostProcessing}; }},
    {"226", [](F& f) { return TextTarget{f.cbPostProcessing}; }, TextKind::kHint},
    {"227", [](F& f) { return TextTarget{f.cbExpand}; }},
    {"228", [](F& f) { return TextTarget{f.cbPanScan}; }},
    {"229", [](F& f) { return TextTarget{f.cbTransparency}; }},
    {"241", [](F& f) { return TextTarget{f.cbNormalize}; }},
    {"242", [](F& f) { return TextTarget{f.cbSetChannels}; }},
    {"245", [](F& f) { return TextTarget{f.cbDolbySurroundDecode}; }},
    {"243", [](F& f) { return TextTarget{f.cbSubChannel}; }},
    {"244", [](F& f) { return TextTarget{f.Label9}; }},
    {"246", [](F& f) { return TextTarget{f.Label3}; }},
    {"247", [](F& f) { return TextTarget{f.cbEqualizer}; }},
    {"248", [](F& f) { return TextTarget{f.btnShowEQ}; }},
    {"249", [](F& f) { return TextTarget{f.cbCustomChannelMapping}; }},
    {"207", [](F& f) { return TextTarget{f.cbExtraStereo}; }},
    {"251", [](F& f) { return TextTarget{f.cbDisableScrSaver}; }},
    {"252", [](F& f) { return TextTarget{f.cbAutostartDragDrop}; }},
    {"253", [](F& f) { return TextTarget{f.cbAutostartCmd}; }},
    {"254", [](F& f) { return TextTarget{f.cbShowResult}; }},
    {"255", [](F& f) { return TextTarget{f.cbResultIfUnclean}; }},
    {"256", [](F& f) { return TextTarget{f.Label10}; }},
    {"260", [](F& f) { return TextTarget{f.btnFileAssoc}; }},
    {"261", [](F& f) { return TextTarget{f.btnSetKeys}; }},
    {"262", [](F& f) { return TextTarget{f.cbOneInstance}; }},
    {"263", [](F& f) { return TextTarget{f.cbCache}; }},
    {"264", [](F& f) { return TextTarget{f.Label6}; }},
    {"300", [](F& f) { return TextTarget{f.Label4}; }},
    {"302", [](F& f) { return TextTarget{f.btnBrowseFont}; }},
    {"310", [](F& f) { return TextTarget{f.cbFontScale}; }},
    {"320", [](F& f) { return TextTarget{f.Label5}; }},
    {"330", [](F& f) { return TextTarget{f.cbSubFontOutline}; }},
    {"331", [](F& f) { return TextTarget{f.cbSubFontBlur}; }},
    {"360", [](F& f) { return TextTarget{f.LabelProxy}; }},
    {"362", [](F& f) { return TextTarget{f.cbDontCacheHarddisk}; }},
    {"400", [](F& f) { return TextTarget{f.Label7}; }},
    {"500", nullptr, TextKind::kDescriptionLine},
    {"501", nullptr, TextKind::kInfoLine},
    {"106", nullptr, TextKind::kCaption},
};

// The line of the information text that says what the program is.
constexpr int kDescriptionLine = 2;

// The information text, one line of the label's HTML each; "%v" and "%m" stand for the
// program's and the player's versions.
const char* const kInfoLines[] = {
    "<b><u>Orvane</u></b> v%v<br>",
    "<br>",
    "Grafikus felület az MPlayer lejátszóhoz.<br>",
    "",
    "<br>",
    "<b><u>MPlayer:</u></b> %m<br>",
    "MPlayer WWW: <a href=\"http://www.mplayerhq.hu\">http://www.mplayerhq.hu</a><br>",
    "<br>",
    "Feliratok letöltése: <a href=\"https://www.opensubtitles.org\">"
    "www.opensubtitles.org</a>",
};

std::vector<std::string> EntriesOf(const QComboBox* combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(ToBytes(combo->itemText(i)));
  return entries;
}

}  // namespace

// The labels read off the window's thread reach the panel only while it exists.
struct TSettingsForm::LabelReads {
  std::mutex mutex;
  TSettingsForm* form = nullptr;
};

void DriveComboBox::showPopup() {
  if (on_drop_down) on_drop_down();
  QComboBox::showPopup();
}

TSettingsForm::TSettingsForm(Options& options, SettingsPanelServices services, QWidget* parent,
                             Qt::WindowFlags flags)
    : QWidget(parent, flags),
      options_(options),
      services_(std::move(services)),
      label_reads_(std::make_shared<LabelReads>()) {
  label_reads_->form = this;
  setObjectName(QStringLiteral("SettingsForm"));
  setWindowTitle(QStringLiteral("Beállítások"));
  // The same face as the main window: the pages are laid out for it.
  QFont designed = font();
  designed.setPixelSize(11);
  designed.setStretch(QFont::SemiCondensed);
  setFont(designed);
  setFixedSize(kClientWidth, kClientHeight);
  show_message = [this](const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.exec();
  };
  for (const char* line : kInfoLines) info_lines_ << QString::fromUtf8(line);
  BuildControls();
  if (!services_.window_opacity) cbTransparency->setEnabled(false);
  FillFonts();
  FillDrives();
  FillLanguages();
  // Connected once the lists are filled, so that filling them writes nothing.
  ConnectControls();
  RenderInfoText();
  RefreshValueLabels();
}

TSettingsForm::~TSettingsForm() {
  const std::lock_guard lock(label_reads_->mutex);
  label_reads_->form = nullptr;
}

void TSettingsForm::FillFonts() {
  comboFont->addItem(QString());
  if (!services_.list_fonts) return;
  for (const std::string& name : services_.list_fonts()) comboFont->addItem(FromBytes(name));
}

void TSettingsForm::FillDrives() {
  if (services_.list_optical_drives) {
    for (const std::string& device : services_.list_optical_drives()) {
      comboDVDDrive->addItem(FromBytes(device));
    }
  }
  comboDVDDrive->setCurrentIndex(comboDVDDrive->count() > 0 ? 0 : -1);
  comboDVDDrive->on_drop_down = [this] { comboDVDDriveDropDown(); };
}

void TSettingsForm::FillLanguages() {
  const LanguageState::LanguageList list = Languages().ListLanguages();
  for (const std::string& entry : list.entries) comboLang->addItem(FromBytes(entry));
  comboLang->setCurrentIndex(list.selected);
}

void TSettingsForm::ConnectControls() {
  for (const auto& check : kChecks) {
    connect(this->*check.box, &QCheckBox::toggled, this, [this, option = check.option](bool on) {
      options_.*option = on;
      RunEnableRules();
    });
  }
  for (const auto& slider : kSliders) {
    connect(this->*slider.slider, &QSlider::valueChanged, this,
            [this, option = slider.option](int value) {
              options_.*option = value;
              RefreshValueLabels();
            });
  }
  connect(comboChannels, &QComboBox::currentIndexChanged, this,
          [this](int index) { options_.channels = index + 1; });
  connect(comboCustomChannelMapping, &QComboBox::currentIndexChanged, this,
          [this](int index) { options_.mixer_profile_index = index; });
  connect(comboFont, &QComboBox::currentIndexChanged, this,
          [this] { options_.font_face = ToBytes(comboFont->currentText()); });
  connect(comboFont, &QComboBox::activated, this, [this] { comboFontChange(); });
  connect(edFont, &QLineEdit::textChanged, this, [this] { edFontChange(); });
  connect(comboSubCp, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { options_.sub_cp = ToBytes(text); });
  connect(comboCache, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { options_.cache_size = ToBytes(text); });
  connect(edProxy, &QLineEdit::textChanged, this,
          [this](const QString& text) { options_.http_proxy = ToBytes(text); });
  connect(comboDVDDrive, &QComboBox::currentIndexChanged, this,
          [this] { options_.dvd_drive = GetDVDDrive(); });
  connect(comboLang, &QComboBox::activated, this, [this](int index) { comboLangChange(index); });
  connect(pageButtons, &QButtonGroup::idClicked, this, [this](int page) {
    SetCurrentPage(page);
    options_.settings_page = page;
  });
  connect(btnBrowseFont, &QPushButton::clicked, this, [this] { btnBrowseFontClick(); });
  connect(btnSetKeys, &QPushButton::clicked, this, [this] { btnSetKeysClick(); });
  connect(btnFileAssoc, &QPushButton::clicked, this, [this] { btnFileAssocClick(); });
  connect(btnShowEQ, &QPushButton::clicked, this, [this] { btnShowEQClick(); });
  connect(HTMLabel1, &QLabel::linkActivated, this, [this](const QString& link) {
    const bool openable =
        link.contains(QStringLiteral("://")) || link.contains(QStringLiteral("mailto:"));
    if (openable && services_.open_url) services_.open_url(ToBytes(link));
  });
}

void TSettingsForm::LoadFromOptions() {
  const Options& o = options_;
  // A check box or slider that changes runs its reaction, which writes the same value back.
  for (const auto& check : kChecks) {
    if (check.option == &O::transparency && !services_.window_opacity) continue;
    (this->*check.box)->setChecked(o.*check.option);
  }
  for (const auto& slider : kSliders) {
    if (slider.option == &O::font_scale_position) continue;
    (this->*slider.slider)->setValue(o.*slider.option);
  }
  SelectFontScale(static_cast<float>(orv::GetFontScale(o.font_scale_position)));
  comboChannels->setCurrentIndex(o.channels - 1);
  comboCustomChannelMapping->setCurrentIndex(o.mixer_profile_index);
  SelectDVDDrive(o.dvd_drive);
  comboCache->setEditText(FromBytes(o.cache_size));
  edProxy->setText(FromBytes(o.http_proxy));
  // The face is selected by name, without its reaction: the file comes from the record.
  const std::string face = o.font_face;
  const std::string file = o.font;
  int face_index = -1;
  for (int i = 0; i < comboFont->count(); ++i) {
    if (EqualsIgnoringCase(ToBytes(comboFont->itemText(i)), face)) {
      face_index = i;
      break;
    }
  }
  comboFont->setCurrentIndex(face_index);
  edFont->setText(FromBytes(file));
  comboSubCp->setEditText(FromBytes(o.sub_cp));
  SetCurrentPage(o.settings_page);
  RunEnableRules();
  RefreshValueLabels();
}

void TSettingsForm::RunEnableRules() {
  const auto enable = [](std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* widget : widgets) widget->setEnabled(on);
  };
  enable({tbPanScan, labelPanScan}, cbPanScan->isChecked());
  enable({comboChannels}, cbSetChannels->isChecked());
  enable({tbExtraStereo}, cbExtraStereo->isChecked());
  enable({btnShowEQ}, cbEqualizer->isChecked());
  enable({comboCustomChannelMapping}, cbCustomChannelMapping->isChecked());
  enable({cbFontScale, cbSubFontOutline, cbSubFontBlur}, !edFont->text().isEmpty());
  enable({tbFontScale, labelFontScale}, cbFontScale->isChecked());
  enable({tbSubFontOutline}, cbSubFontOutline->isChecked());
  enable({tbSubFontBlur}, cbSubFontBlur->isChecked());
  enable({cbShowResult}, cbCaptureOutput->isChecked());
  enable({cbResultIfUnclean}, cbShowResult->isChecked() && cbShowResult->isEnabled());
  enable({comboCache, cbDontCacheHarddisk}, cbCache->isChecked());
}

void TSettingsForm::RefreshValueLabels() {
  labelPanScan->setText(QString::number(tbPanScan->value()) + QStringLiteral(" %"));
  labelFontScale->setText(FromBytes(FormatFloat(GetFontScale())) + QStringLiteral(" %"));
  RefreshPriorityLabel();
}

void TSettingsForm::RefreshPriorityLabel() {
  const QStringList names =
      FromBytes(LangText("Settings", "257", kPriorityNames)).split(QLatin1Char(','));
  const int position = tbPriority->value();
  labelPriority->setText(position < names.size() ? names[position] : QString());
}

void TSettingsForm::ApplyLanguage() {
  for (const auto& row : kTexts) {
    switch (row.kind) {
      case TextKind::kText:
        TranslateComponent(row.target(*this), "Settings", row.key);
        break;
      case TextKind::kHint:
        TranslateHint(cbPostProcessing, "Settings", row.key);
        break;
      case TextKind::kInfoLine:
        // The subtitle site's line is the last line of the information text.
        if (const QString line = TranslatedText("Settings", row.key); !line.isEmpty()) {
          info_lines_.last() = line;
          RenderInfoText();
        }
        break;
      case TextKind::kDescriptionLine:
        if (const QString line = TranslatedText("Settings", row.key); !line.isEmpty()) {
          info_lines_[kDescriptionLine] = line + QStringLiteral("<br>");
          RenderInfoText();
        }
        break;
      case TextKind::kCaption:
        if (const QString caption = TranslatedText("Settings", row.key); !caption.isEmpty()) {
          setWindowTitle(caption);
        }
        break;
    }
  }
  LayOutTabs();
  RefreshPriorityLabel();
}

void TSettingsForm::SetVersions(const std::string& program, const std::string& player) {
  program_version_ = program;
  player_version_ = player;
  RenderInfoText();
}

void TSettingsForm::RenderInfoText() {
  std::string text = ToBytes(info_lines_.join(QString()));
  ReplaceAll(text, "%v", program_version_);
  ReplaceAll(text, "%m", player_version_);
  HTMLabel1->setText(FromBytes(text));
}

QString TSettingsForm::InfoText() const { return HTMLabel1->text(); }

double TSettingsForm::GetFontScale() const { return orv::GetFontScale(tbFontScale->value()); }

void TSettingsForm::SelectFontScale(float scale) {
  tbFontScale->setValue(orv::SelectFontScale(scale));
}

std::string TSettingsForm::GetDVDDrive() const {
  return orv::GetDVDDrive(EntriesOf(comboDVDDrive), comboDVDDrive->currentIndex());
}

void TSettingsForm::SelectDVDDrive(const std::string& drive) {
  comboDVDDrive->setCurrentIndex(
      orv::SelectDVDDrive(EntriesOf(comboDVDDrive), comboDVDDrive->currentIndex(), drive));
}

int TSettingsForm::CurrentPage() const { return PageControl1->currentIndex(); }

void TSettingsForm::SetCurrentPage(int page) {
  if (page < 0 || page >= kPageCount) return;
  PageControl1->setCurrentIndex(page);
  tabPages[page]->setChecked(true);
}

void TSettingsForm::comboFontChange() {
  const int index = comboFont->currentIndex();
  std::string file;
  if (index > 0 && services_.font_file_of)
    file = services_.font_file_of(ToBytes(comboFont->currentText()));
  edFont->setText(FromBytes(file));
}

void TSettingsForm::edFontChange() {
  options_.font = ToBytes(edFont->text());
  RunEnableRules();
}

void TSettingsForm::btnBrowseFontClick() {
  FontDialog->title = FromBytes(LangText("Settings", "303", kFontDialogTitle));
  const QString folder = services_.fonts_folder ? FromBytes(services_.fonts_folder()) : QString();
  const std::vector<std::string> chosen = FontDialog->ExecuteFiles(this, folder);
  if (!chosen.empty()) edFont->setText(FromBytes(chosen.front()));
}

void TSettingsForm::btnSetKeysClick() {
  if (!services_.open_key_file) return;
  if (const std::string error = services_.open_key_file(); !error.empty()) {
    show_message(QApplication::applicationName(), FromBytes(error));
  }
}

void TSettingsForm::btnFileAssocClick() {
  if (services_.open_file_types) services_.open_file_types(this);
}

void TSettingsForm::btnShowEQClick() {
  if (services_.show_equalizer) services_.show_equalizer();
}

void TSettingsForm::comboDVDDriveDropDown() {
  // A read under way answers for this opening too.
  if (reading_labels_ || !services_.read_volume_label || comboDVDDrive->count() == 0) return;
  reading_labels_ = true;
  std::vector<std::string> devices;
  const std::vector<std::string> entries = EntriesOf(comboDVDDrive);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    devices.push_back(orv::GetDVDDrive(entries, i));
  }
  // The labels come back in order, and the end of the read after them. The thread is left
  // to itself: a drive that keeps it waiting must not hold up the panel's end either.
  const auto read_all = [reads = label_reads_, read = services_.read_volume_label, devices] {
    // False once the panel is gone.
    const auto post = [&reads](auto call) {
      const std::lock_guard lock(reads->mutex);
      TSettingsForm* form = reads->form;
      if (form == nullptr) return false;
      QMetaObject::invokeMethod(
          form, [form, call] { call(*form); }, Qt::QueuedConnection);
      return true;
    };
    for (const std::string& device : devices) {
      const std::optional<std::string> label = read(device);
      const bool alive = post([device, label](TSettingsForm& form) {
        if (label) form.ApplyVolumeLabel(device, *label);
      });
      if (!alive) return;
    }
    post([](TSettingsForm& form) { form.reading_labels_ = false; });
  };
  try {
    std::thread(read_all).detach();
  } catch (const std::system_error&) {
    reading_labels_ = false;  // no thread to be had: the entries keep their texts
  }
}

void TSettingsForm::ApplyVolumeLabel(const std::string& device, const std::string& label) {
  const std::vector<std::string> entries = EntriesOf(comboDVDDrive);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    if (orv::GetDVDDrive(entries, i) == device) {
      comboDVDDrive->setItemText(i, FromBytes(device + " [" + DisplayedLabel(label) + "]"));
    }
  }
}

void TSettingsForm::comboLangChange(int index) {
  // Said in the language the user reads while choosing, not in the one chosen.
  const std::string restart = LangText("Settings", "401", kRestartText);
  if (Languages().ChangeLanguage(index)) {
    if (language_changed) {
      language_changed();
    } else {
      ApplyLanguage();
    }
  }
  if (index == 0) {
    show_message(QApplication::applicationName(), FromBytes(restart));
  }
}

}  // namespace orv
