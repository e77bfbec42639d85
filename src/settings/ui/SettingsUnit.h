// The settings panel: every option that is not on the main window, on six pages (video,
// audio, subtitle font, other, network, information with the language choice). It works on
// the main window's options record: loading sets the controls from the record, and every
// change of a control writes the record at once, so the next start reads it from there.
#pragma once

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Options.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace orv {

class FileDialogSpec;

// What the panel needs from the system. An empty member means that there is nothing of
// that kind (no drives, no fonts, nothing to open).
struct SettingsPanelServices {
  // The optical drives' device paths, in order.
  std::function<std::vector<std::string>()> list_optical_drives;
  // The label of the disc in a drive, none when it cannot be read. May block for seconds:
  // the panel calls it off the window's thread.
  std::function<std::optional<std::string>(const std::string& device)> read_volume_label;
  // The installed font names the player can use, and the file of one of them.
  std::function<std::vector<std::string>()> list_fonts;
  std::function<std::string(const std::string& name)> font_file_of;
  // Where the font file dialog opens.
  std::function<std::string()> fonts_folder;
  // Opens the player's key file for editing; an error text the user should see, or empty.
  std::function<std::string()> open_key_file;
  // The file types dialog (modal, owned by the panel) and the equalizer window.
  std::function<void(QWidget* owner)> open_file_types;
  std::function<void()> show_equalizer;
  // Opens a link of the information text.
  std::function<void(const std::string& url)> open_url;
  // The window system can make windows translucent; without it transparency is not offered.
  bool window_opacity = true;
};

// The drive list's combo box, which reads the discs' labels whenever its list opens.
class DriveComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> on_drop_down;
  void showPopup() override;
};

class TSettingsForm : public QWidget {
 public:
  static constexpr int kClientWidth = 247;
  static constexpr int kClientHeight = 313;
  enum Page { kVideo, kAudio, kFont, kOther, kNetwork, kInfo, kPageCount };

  // Builds the controls at their start states, the font list and the drive list; nothing is
  // loaded from `options` until LoadFromOptions.
  TSettingsForm(Options& options, SettingsPanelServices services, QWidget* parent = nullptr,
                Qt::WindowFlags flags = {});
  ~TSettingsForm() override;

  // Sets every control from the record and runs the enable rules and the value labels.
  void LoadFromOptions();
  // The built-in texts, replaced by those the language files give.
  void ApplyLanguage();
  // The versions in the information text: the program's, and the player's once known.
  void SetVersions(const std::string& program, const std::string& player);

  // The conversions on the panel's controls.
  double GetFontScale() const;
  void SelectFontScale(float scale);
  std::string GetDVDDrive() const;
  void SelectDVDDrive(const std::string& drive);

  int CurrentPage() const;
  void SetCurrentPage(int page);

  // Reactions the controls run; public so that other windows and tests can run them.
  void comboFontChange();
  void btnBrowseFontClick();
  void btnSetKeysClick();
  void btnFileAssocClick();
  void btnShowEQClick();
  // Reads the labels of the discs off the window's thread; at most one read runs at a time.
  void comboDVDDriveDropDown();
  bool ReadingLabels() const { return reading_labels_; }
  void comboLangChange(int index);

  // After a switch of language: the owner re-translates the open windows, this one among them.
  std::function<void()> language_changed;
  // How messages are shown (title, text); a warning box unless replaced.
  std::function<void(const QString& title, const QString& text)> show_message;

  // The information text as shown.
  QString InfoText() const;

 private:
  struct LabelReads;

  void BuildControls();
  QWidget* BuildVideoPage();
  QWidget* BuildAudioPage();
  QWidget* BuildFontPage();
  QWidget* BuildOtherPage();
  QWidget* BuildNetworkPage();
  QWidget* BuildInfoPage();
  // The panel's control of this object name; none for an empty name.
  QWidget* Control(std::string_view name) const;
  void ConnectControls();
  void FillFonts();
  void FillDrives();
  void FillLanguages();
  void LayOutTabs();
  void RunEnableRules();
  void RefreshValueLabels();
  void RefreshPriorityLabel();
  void RenderInfoText();
  void ApplyVolumeLabel(const std::string& device, const std::string& label);

  Options& options_;
  SettingsPanelServices services_;
  std::shared_ptr<LabelReads> label_reads_;
  QStringList info_lines_;
  std::string program_version_;
  std::string player_version_;
  bool reading_labels_ = false;

 public:
  // The controls, named as the design names them.
  QWidget* panelMain = nullptr;
  QStackedWidget* PageControl1 = nullptr;
  QButtonGroup* pageButtons = nullptr;
  QPushButton* tabPages[kPageCount] = {};

  // Video
  QCheckBox* cbDoubleBuffer = nullptr;
  QCheckBox* cbDri = nullptr;
  QCheckBox* cbEq2 = nullptr;
  QCheckBox* cbPostProcessing = nullptr;
  QCheckBox* cbYUY2 = nullptr;
  QCheckBox* cbExpand = nullptr;
  QCheckBox* cbPanScan = nullptr;
  QSlider* tbPanScan = nullptr;
  QLabel* labelPanScan = nullptr;
  QCheckBox* cbDisableScrSaver = nullptr;
  QCheckBox* cbTransparency = nullptr;
  // Audio
  QCheckBox* cbNormalize = nullptr;
  QCheckBox* cbSetChannels = nullptr;
  QComboBox* comboChannels = nullptr;
  QCheckBox* cbDolbySurroundDecode = nullptr;
  QCheckBox* cbSubChannel = nullptr;
  QLabel* Label9 = nullptr;
  QCheckBox* cbExtraStereo = nullptr;
  QSlider* tbExtraStereo = nullptr;
  QLabel* Label3 = nullptr;
  QCheckBox* cbEqualizer = nullptr;
  QPushButton* btnShowEQ = nullptr;
  QCheckBox* cbCustomChannelMapping = nullptr;
  QComboBox* comboCustomChannelMapping = nullptr;
  // Font
  QLabel* Label4 = nullptr;
  QComboBox* comboFont = nullptr;
  QLineEdit* edFont = nullptr;
  QPushButton* btnBrowseFont = nullptr;
  QCheckBox* cbFontScale = nullptr;
  QSlider* tbFontScale = nullptr;
  QLabel* labelFontScale = nullptr;
  QCheckBox* cbSubFontOutline = nullptr;
  QSlider* tbSubFontOutline = nullptr;
  QCheckBox* cbSubFontBlur = nullptr;
  QSlider* tbSubFontBlur = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* comboSubCp = nullptr;
  FileDialogSpec* FontDialog = nullptr;
  // Other
  QCheckBox* cbAutostartDragDrop = nullptr;
  QCheckBox* cbAutostartCmd = nullptr;
  QCheckBox* cbOneInstance = nullptr;
  QCheckBox* cbResume = nullptr;
  QCheckBox* cbCaptureOutput = nullptr;
  QCheckBox* cbShowResult = nullptr;
  QCheckBox* cbResultIfUnclean = nullptr;
  QLabel* Label6 = nullptr;
  DriveComboBox* comboDVDDrive = nullptr;
  QLabel* Label10 = nullptr;
  QSlider* tbPriority = nullptr;
  QLabel* labelPriority = nullptr;
  QPushButton* btnFileAssoc = nullptr;
  QPushButton* btnSetKeys = nullptr;
  // Network
  QLabel* LabelProxy = nullptr;
  QLineEdit* edProxy = nullptr;
  QCheckBox* cbCache = nullptr;
  QComboBox* comboCache = nullptr;
  QCheckBox* cbDontCacheHarddisk = nullptr;
  // Info
  QLabel* HTMLabel1 = nullptr;
  QLabel* Label7 = nullptr;
  QComboBox* comboLang = nullptr;
};

}  // namespace orv
