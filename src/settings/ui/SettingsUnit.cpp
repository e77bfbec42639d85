/*
 * Ties the controls of the settings panel to the shared options record, so a change takes effect
 * in the record at once, with no apply step. Controls are found by object name through
 * OptionTable, which links each to a member of the record; the lists of choices are wired by hand
 * because they store converted values. The constructor fills the lists before connecting anything,
 * and LoadFromOptions later puts the record on the controls. Work outside the panel goes through
 * optional service functions. Volume labels are read on a detached thread that reaches the panel
 * through a small shared, locked state.
 */
#include "settings/ui/SettingsUnit.h"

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
#include <string_view>
#include <system_error>
#include <thread>

#include "core/Conversions.h"
#include "localization/Langunit.h"
#include "localization/ui/FileDialogSpec.h"
#include "localization/ui/Translation.h"
#include "settings/DvdDrives.h"
#include "settings/EnableRules.h"
#include "util/Text.h"
#include "util/Utils.h"
#include "util/ui/Bytes.h"
#include "util/ui/PostTo.h"

namespace orv {
namespace {

using O = Options;

// One name per position of the priority slider, lowest first and split at the commas. A
// translation has to keep the order and must not use commas inside a name.
constexpr char kPriorityNames[] = "Alacsony,Normál alatt,Normál,Normál felett,Magas";
constexpr char kRestartText[] = "A beállítások érvénybe léptetéséhez indítsd újra a programot!";
constexpr char kFontDialogTitle[] = "Válaszd ki betűtípust. Csak TrueType/OpenType jó! (*.TTF)";

// The panel's texts in the order they are applied; the page captions first.
enum class TextKind { kText, kHint, kInfoLine, kDescriptionLine, kCaption };
// A kText or kHint row needs the object name of an existing control, and a hint row a check box,
// as ApplyLanguage casts to one. The other kinds leave the name empty, since they change the
// information text or the window title.
const struct {
  const char* key;
  std::string_view control;  // its object name
  TextKind kind = TextKind::kText;
} kTexts[] = {
    {"100", "tabVideo"},
    {"101", "tabAudio"},
    {"102", "tabFont"},
    {"103", "tabOther"},
    {"105", "tabNetwork"},
    {"104", "tabInfo"},
    {"221", "cbDoubleBuffer"},
    {"222", "cbDri"},
    {"223", "cbEq2"},
    {"224", "cbYUY2"},
    {"225", "cbPostProcessing"},
    {"226", "cbPostProcessing", TextKind::kHint},
    {"227", "cbExpand"},
    {"228", "cbPanScan"},
    {"229", "cbTransparency"},
    {"241", "cbNormalize"},
    {"242", "cbSetChannels"},
    {"245", "cbDolbySurroundDecode"},
    {"243", "cbSubChannel"},
    {"244", "Label9"},
    {"246", "Label3"},
    {"247", "cbEqualizer"},
    {"248", "btnShowEQ"},
    {"249", "cbCustomChannelMapping"},
    {"207", "cbExtraStereo"},
    {"251", "cbDisableScrSaver"},
    {"252", "cbAutostartDragDrop"},
    {"253", "cbAutostartCmd"},
    {"254", "cbShowResult"},
    {"255", "cbResultIfUnclean"},
    {"256", "Label10"},
    {"260", "btnFileAssoc"},
    {"261", "btnSetKeys"},
    {"262", "cbOneInstance"},
    {"265", "cbResume"},
    {"263", "cbCache"},
    {"264", "Label6"},
    {"300", "Label4"},
    {"302", "btnBrowseFont"},
    {"310", "cbFontScale"},
    {"320", "Label5"},
    {"330", "cbSubFontOutline"},
    {"331", "cbSubFontBlur"},
    {"360", "LabelProxy"},
    {"362", "cbDontCacheHarddisk"},
    {"400", "Label7"},
    {"500", {}, TextKind::kDescriptionLine},
    {"501", {}, TextKind::kInfoLine},
    {"106", {}, TextKind::kCaption},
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

// Copies the texts as shown, including a volume label that ApplyVolumeLabel has added to a drive.
std::vector<std::string> EntriesOf(const QComboBox* combo) {
  std::vector<std::string> entries;
  for (int i = 0; i < combo->count(); ++i) entries.push_back(ToBytes(combo->itemText(i)));
  return entries;
}

}  // namespace

// The labels read off the window's thread reach the panel only while it exists.
struct TSettingsForm::LabelReads {
  // Guards `form`: held by the reading thread while it checks and posts, and by the panel's
  // destructor while it clears the pointer.
  std::mutex mutex;
  // Null once the panel is being destroyed, which tells the reading thread to stop.
  TSettingsForm* form = nullptr;
};

// The hook runs before the list opens. It must return quickly, because the popup waits for it.
void DriveComboBox::showPopup() {
  if (on_drop_down) on_drop_down();
  QComboBox::showPopup();
}

// Keeps a reference to the options, which must outlive the panel. The controls start with the
// filled lists only; the record's values arrive with LoadFromOptions.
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
  // Copied into a member because ApplyLanguage replaces single lines of it later.
  for (const char* line : kInfoLines) info_lines_ << QString::fromUtf8(line);
  BuildControls();
  // LoadFromOptions skips this box under the same condition, so the stored option survives on a
  // desktop without window opacity.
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
  // Waits for a post that is just being made. After the pointer is cleared, the thread finds null
  // and posts nothing more.
  const std::lock_guard lock(label_reads_->mutex);
  label_reads_->form = nullptr;
}

void TSettingsForm::FillFonts() {
  // Entry 0 is blank and stands for no chosen face; comboFontChange gives it no font file.
  comboFont->addItem(QString());
  // The services may be left unset; calling an empty std::function would throw, hence the test
  // here and at the other uses.
  if (!services_.list_fonts) return;
  for (const std::string& name : services_.list_fonts()) comboFont->addItem(FromBytes(name));
}

void TSettingsForm::FillDrives() {
  if (services_.list_optical_drives) {
    for (const std::string& device : services_.list_optical_drives()) {
      comboDVDDrive->addItem(FromBytes(device));
    }
  }
  // Without drives the index is -1, so nothing is selected.
  comboDVDDrive->setCurrentIndex(comboDVDDrive->count() > 0 ? 0 : -1);
  comboDVDDrive->on_drop_down = [this] { comboDVDDriveDropDown(); };
}

void TSettingsForm::FillLanguages() {
  const LanguageState::LanguageList list = Languages().ListLanguages();
  for (const std::string& entry : list.entries) comboLang->addItem(FromBytes(entry));
  comboLang->setCurrentIndex(list.selected);
}

// Searches the whole child tree by object name and returns null if there is no match. Callers that
// use the result directly rely on the name being right.
QWidget* TSettingsForm::Control(std::string_view name) const {
  // An empty name would match every child.
  if (name.empty()) return nullptr;
  return findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// The type of each control decides which kind of member its option must hold: bool for a check
// box, int for a slider, string for an edit or editable list. std::get throws on a mismatch, so a
// wrong table entry shows as soon as the panel is built. Entries that fit none of the branches are
// passed over.
void TSettingsForm::ConnectControls() {
  // Switches, track bars and texts write their options as they change; the lists of choices
  // below show a conversion of theirs.
  for (const OptionSpec& option : OptionTable()) {
    QWidget* control = Control(option.control);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      connect(box, &QCheckBox::toggled, this,
              [this, held = std::get<bool O::*>(option.holder)](bool on) {
                options_.*held = on;
                // A changed switch may enable or disable other controls. Enabling does not toggle
                // a box, so this does not come back here.
                RunEnableRules();
              });
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
      connect(slider, &QSlider::valueChanged, this,
              [this, held = std::get<int O::*>(option.holder)](int value) {
                options_.*held = value;
                RefreshValueLabels();
              });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      connect(edit, &QLineEdit::textChanged, this,
              [this, held = std::get<std::string O::*>(option.holder)](const QString& text) {
                options_.*held = ToBytes(text);
                RunEnableRules();
              });
    } else if (auto* list = qobject_cast<QComboBox*>(control); list && list->isEditable()) {
      connect(list, &QComboBox::currentTextChanged, this,
              [this, held = std::get<std::string O::*>(option.holder)](const QString& text) {
                options_.*held = ToBytes(text);
                RunEnableRules();
              });
    }
  }
  // Entries count from 0 and channels from 1: entry 1 stores 2. LoadFromOptions subtracts the 1
  // again, and both must change together.
  connect(comboChannels, &QComboBox::currentIndexChanged, this,
          [this](int index) { options_.channels = index + 1; });
  connect(comboCustomChannelMapping, &QComboBox::currentIndexChanged, this,
          [this](int index) { options_.mixer_profile_index = index; });
  // Follows any change of the index, including one made by code, so that the record names the face
  // on show.
  connect(comboFont, &QComboBox::currentIndexChanged, this,
          [this] { options_.font_face = ToBytes(comboFont->currentText()); });
  // activated comes only from the user's choice. Loading the record therefore does not replace the
  // stored font file with the one looked up for the face.
  connect(comboFont, &QComboBox::activated, this, [this] { comboFontChange(); });
  connect(comboDVDDrive, &QComboBox::currentIndexChanged, this,
          [this] { options_.dvd_drive = GetDVDDrive(); });
  // Also activated, so that selecting the current language by code never starts a language change.
  connect(comboLang, &QComboBox::activated, this, [this](int index) { comboLangChange(index); });
  // Clicks alone store the page; SetCurrentPage called from code leaves the stored one as it is.
  connect(pageButtons, &QButtonGroup::idClicked, this, [this](int page) {
    SetCurrentPage(page);
    options_.settings_page = page;
  });
  connect(btnBrowseFont, &QPushButton::clicked, this, [this] { btnBrowseFontClick(); });
  connect(btnSetKeys, &QPushButton::clicked, this, [this] { btnSetKeysClick(); });
  connect(btnFileAssoc, &QPushButton::clicked, this, [this] { btnFileAssocClick(); });
  connect(btnShowEQ, &QPushButton::clicked, this, [this] { btnShowEQClick(); });
  connect(HTMLabel1, &QLabel::linkActivated, this, [this](const QString& link) {
    // Links with neither a scheme separator nor "mailto:" are ignored instead of being handed to
    // the desktop.
    const bool openable =
        link.contains(QStringLiteral("://")) || link.contains(QStringLiteral("mailto:"));
    if (openable && services_.open_url) services_.open_url(ToBytes(link));
  });
}

// `o` is the same record the reactions write to, so values can change during the loading. What is
// needed later in its original form, like the face, has to be copied first.
void TSettingsForm::LoadFromOptions() {
  const Options& o = options_;
  // The face is selected by name below; selecting it writes the face that was found.
  const std::string face = o.font_face;
  // A control that changes runs its reaction, which writes the same value back.
  for (const OptionSpec& option : OptionTable()) {
    QWidget* control = Control(option.control);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
      // Skipping leaves the box unchanged, so its reaction does not run and the option keeps its
      // stored value.
      if (option.rule == OptionRule::kTransparency && !services_.window_opacity) continue;
      box->setChecked(o.*std::get<bool O::*>(option.holder));
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
      const int position = o.*std::get<int O::*>(option.holder);
      if (option.rule == OptionRule::kFontScale) {
        // The position is turned into a scale and back, so it passes through the same conversion
        // as any other scale selected.
        SelectFontScale(static_cast<float>(orv::GetFontScale(position)));
      } else {
        // The slider limits the value to its own range, and its reaction would store the limited
        // value.
        slider->setValue(position);
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(FromBytes(o.*std::get<std::string O::*>(option.holder)));
    } else if (auto* list = qobject_cast<QComboBox*>(control); list && list->isEditable()) {
      list->setEditText(FromBytes(o.*std::get<std::string O::*>(option.holder)));
    }
  }
  // A record with 0 channels gives index -1, no selection, which the reaction turns back into 0.
  comboChannels->setCurrentIndex(o.channels - 1);
  comboCustomChannelMapping->setCurrentIndex(o.mixer_profile_index);
  SelectDVDDrive(o.dvd_drive);
  // Without its reaction: the file comes from the record.
  int face_index = -1;
  for (int i = 0; i < comboFont->count(); ++i) {
    // Letter case is ignored for ASCII letters and the first match wins. An empty face matches the
    // blank entry 0.
    if (EqualsIgnoringCase(ToBytes(comboFont->itemText(i)), face)) {
      face_index = i;
      break;
    }
  }
  // With no match the index is -1 and the box shows nothing; if that changes the index, the empty
  // text becomes the stored face.
  comboFont->setCurrentIndex(face_index);
  SetCurrentPage(o.settings_page);
  // Run here as well because a control that already held the loaded value has sent no signal, and
  // the rules would otherwise not have been applied.
  RunEnableRules();
  RefreshValueLabels();
}

// Gives the rules a snapshot function for a control's state and applies the changes they return.
// Names used in the rules must be object names of this panel, because the control is used without
// a null test.
void TSettingsForm::RunEnableRules() {
  const auto state_of = [this](std::string_view name) {
    const QWidget* control = Control(name);
    const auto* box = qobject_cast<const QCheckBox*>(control);
    const auto* edit = qobject_cast<const QLineEdit*>(control);
    // For a control that is neither a check box nor an edit, the first two values are false and
    // only its enabled state counts.
    return ControlState{box != nullptr && box->isChecked(),
                        edit != nullptr && !edit->text().isEmpty(), control->isEnabled()};
  };
  for (const EnableChange& change : EnableStates(PanelEnableRules(), state_of)) {
    Control(change.control)->setEnabled(change.enabled);
  }
}

// Reads the sliders rather than the record, so the labels agree with what is on show even before
// the options are loaded.
void TSettingsForm::RefreshValueLabels() {
  labelPanScan->setText(QString::number(tbPanScan->value()) + QStringLiteral(" %"));
  labelFontScale->setText(FromBytes(FormatFloat(GetFontScale())) + QStringLiteral(" %"));
  RefreshPriorityLabel();
}

void TSettingsForm::RefreshPriorityLabel() {
  const QStringList names =
      FromBytes(LangText("Settings", "257", kPriorityNames)).split(QLatin1Char(','));
  const int position = tbPriority->value();
  // With the built-in names, position 2 shows "Normál". A translation with too few names leaves
  // the label empty for the positions beyond its end.
  labelPriority->setText(position < names.size() ? names[position] : QString());
}

// Can run again for another language. Information lines and the title are replaced only by
// non-empty texts, so where a language lacks one, the text of the previous language stays.
void TSettingsForm::ApplyLanguage() {
  for (const auto& row : kTexts) {
    switch (row.kind) {
      case TextKind::kText:
        TranslateComponent(TextTarget{Control(row.control)}, "Settings", row.key);
        break;
      case TextKind::kHint:
        TranslateHint(qobject_cast<QCheckBox*>(Control(row.control)), "Settings", row.key);
        break;
      case TextKind::kInfoLine:
        // The subtitle site's line is the last line of the information text.
        if (const QString line = TranslatedText("Settings", row.key); !line.isEmpty()) {
          // Relies on the subtitle line staying last in kInfoLines; a line added after it would be
          // overwritten instead.
          info_lines_.last() = line;
          RenderInfoText();
        }
        break;
      case TextKind::kDescriptionLine:
        if (const QString line = TranslatedText("Settings", row.key); !line.isEmpty()) {
          // The translation replaces the whole line, so the line break is put back here; without
          // it the following lines would move up.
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
  // Comes after the loop, when the page captions have their new texts.
  LayOutTabs();
  // The priority names are not in the table, as they depend on the slider's position.
  RefreshPriorityLabel();
}

void TSettingsForm::SetVersions(const std::string& program, const std::string& player) {
  program_version_ = program;
  player_version_ = player;
  RenderInfoText();
}

// Fills in the versions on a joined copy. The stored lines keep "%v" and "%m", so a later language
// or version change can build the text afresh.
void TSettingsForm::RenderInfoText() {
  std::string text = ToBytes(info_lines_.join(QString()));
  ReplaceAll(text, "%v", program_version_);
  ReplaceAll(text, "%m", player_version_);
  HTMLabel1->setText(FromBytes(text));
}

QString TSettingsForm::InfoText() const { return HTMLabel1->text(); }

double TSettingsForm::GetFontScale() const { return orv::GetFontScale(tbFontScale->value()); }

// The reverse of GetFontScale. The "orv::" picks the free function; without it the member of the
// same name would be found and called.
void TSettingsForm::SelectFontScale(float scale) {
  tbFontScale->setValue(orv::SelectFontScale(scale));
}

std::string TSettingsForm::GetDVDDrive() const {
  // The entry's text may carry a volume label, so the conversion to a device name is left to the
  // shared function rather than taking the text.
  return orv::GetDVDDrive(EntriesOf(comboDVDDrive), comboDVDDrive->currentIndex());
}

// Passes the current index along for the shared function to decide with. If the index changes, the
// reaction writes the drive to the record.
void TSettingsForm::SelectDVDDrive(const std::string& drive) {
  comboDVDDrive->setCurrentIndex(
      orv::SelectDVDDrive(EntriesOf(comboDVDDrive), comboDVDDrive->currentIndex(), drive));
}

int TSettingsForm::CurrentPage() const { return PageControl1->currentIndex(); }

void TSettingsForm::SetCurrentPage(int page) {
  // A page number out of range, for example from the stored options, leaves the present page in
  // place.
  if (page < 0 || page >= kPageCount) return;
  PageControl1->setCurrentIndex(page);
  // The button has to follow when the page is changed by code. setChecked sends no click, so the
  // stored page is not written here.
  tabPages[page]->setChecked(true);
}

// The blank entry and no selection both give an empty file name, which clears the font file box.
void TSettingsForm::comboFontChange() {
  const int index = comboFont->currentIndex();
  std::string file;
  if (index > 0 && services_.font_file_of)
    file = services_.font_file_of(ToBytes(comboFont->currentText()));
  edFont->setText(FromBytes(file));
}

void TSettingsForm::btnBrowseFontClick() {
  // Looked up at each opening, so the title follows a language change made in the meantime.
  FontDialog->title = FromBytes(LangText("Settings", "303", kFontDialogTitle));
  const QString folder = services_.fonts_folder ? FromBytes(services_.fonts_folder()) : QString();
  const std::vector<std::string> chosen = FontDialog->ExecuteFiles(this, folder);
  // An empty result leaves the font file as it was; of several files only the first is taken.
  if (!chosen.empty()) edFont->setText(FromBytes(chosen.front()));
}

void TSettingsForm::btnSetKeysClick() {
  if (!services_.open_key_file) return;
  // An empty string means success; anything else is the message for the user.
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

// Starts a background read of the volume labels so that a slow drive does not delay the popup. The
// list opens with its present texts, and labels appear as they arrive. Everything the thread needs
// is copied into it; it holds no pointer to the panel except through the shared state.
void TSettingsForm::comboDVDDriveDropDown() {
  // A read under way answers for this opening too.
  if (reading_labels_ || !services_.read_volume_label || comboDVDDrive->count() == 0) return;
  reading_labels_ = true;
  std::vector<std::string> devices;
  const std::vector<std::string> entries = EntriesOf(comboDVDDrive);
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // Reduced to device names, since the texts may already carry labels from an earlier opening.
    devices.push_back(orv::GetDVDDrive(entries, i));
  }
  // The labels come back in order, and the end of the read after them. The thread is left
  // to itself: a drive that keeps it waiting must not hold up the panel's end either.
  const auto read_all = [reads = label_reads_, read = services_.read_volume_label, devices] {
    // False once the panel is gone.
    const auto post = [&reads](auto call) {
      // The lock covers both the test and the post, so the panel cannot go away between them.
      const std::lock_guard lock(reads->mutex);
      TSettingsForm* form = reads->form;
      if (form == nullptr) return false;
      PostTo(form, [form, call] { call(*form); });
      return true;
    };
    for (const std::string& device : devices) {
      // Read without holding the lock; otherwise the panel's destructor would wait for the drive.
      const std::optional<std::string> label = read(device);
      const bool alive = post([device, label](TSettingsForm& form) {
        // No label read means the entry keeps its text, including a label shown earlier.
        if (label) form.ApplyVolumeLabel(device, *label);
      });
      if (!alive) return;
    }
    // Posted like the labels and after them, so a new read can begin only when this one's results
    // have been handed over. Until then further openings start nothing.
    post([](TSettingsForm& form) { form.reading_labels_ = false; });
  };
  try {
    std::thread(read_all).detach();
  } catch (const std::system_error&) {
    // Reset here because no thread will post the end; left set, it would block reading for the
    // rest of the panel's life.
    reading_labels_ = false;  // no thread to be had: the entries keep their texts
  }
}

// Finds the entry by device rather than by a remembered position, so the list may have changed
// during the read. The text is rebuilt from the device name, so a new label replaces the old one
// instead of being added to it. A label displayed as FILM gives "/dev/sr0 [FILM]".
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
    // A set handler takes the place of the panel's own ApplyLanguage, so it must also see to the
    // panel's texts.
    if (language_changed) {
      language_changed();
    } else {
      ApplyLanguage();
    }
  }
  // Only entry 0 asks for a restart, and it does so whether or not ChangeLanguage reported a
  // change.
  if (index == 0) {
    show_message(QApplication::applicationName(), FromBytes(restart));
  }
}

}  // namespace orv
