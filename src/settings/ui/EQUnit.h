// The equalizer window: the ten band gains of the player's audio equalizer and the named
// presets of equalizer.ini. The sliders write the main window's options record as they move,
// and the next start reads the gains from there; a running player hears nothing of it.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "core/Conversions.h"
#include "core/Options.h"
#include "settings/EqualizerPresets.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

namespace orv {

class TEQForm : public QWidget {
 public:
  static constexpr int kClientWidth = 377;
  static constexpr int kClientHeight = 200;

  // A tool window of `owner`, hidden, with the controls at their start states and the preset
  // list of `presets`; nothing is taken from `options` until SelectPreset and SetEQSettings.
  TEQForm(Options& options, EqualizerPresets presets, QWidget* owner);

  // The gains text of the sliders, and putting one on them (false: unusable, sliders kept up
  // to the first bad field).
  std::string GetEQSettings() const;
  bool SetEQSettings(const std::string& text);
  // The preset box's text; empty while the default preset is selected.
  std::string GetPresetName() const;
  // Selects the default preset for an empty name, else the preset of that name in any letter
  // case, or none; the sliders stay.
  void SelectPreset(const std::string& name);
  // The built-in texts, replaced by those the language files give.
  void ApplyLanguage();
  // Lists the presets anew and selects the entry of the box's text, if there is one.
  void RefreshPresets();
  // Writes the presets file; the failure to report, or empty.
  std::string SavePresets(const DataFolders& folders) { return presets_.Close(folders); }

  // The user's reactions.
  void comboPresetChange();
  void btnSaveClick();
  void btnDelClick();

  // How messages are shown (title, text); a warning box unless replaced.
  std::function<void(const QString& title, const QString& text)> show_message;

  const EqualizerPresets& Presets() const { return presets_; }
  int SelectedPreset() const { return selected_; }

  std::array<QSlider*, kEqBandCount> Bands{};
  std::array<QLabel*, kEqBandCount> BandLabels{};  // Label4 ... Label13
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* Label14 = nullptr;
  QComboBox* comboPreset = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnClose = nullptr;

 private:
  void BuildControls();
  EqBands SliderBands() const;
  // Selects entry `index` of the box, -1 for none (which empties its text).
  void Select(int index);
  int FindPreset(const QString& name) const;
  void RefreshButtons();

  Options& options_;
  EqualizerPresets presets_;
  // The entry the user last picked; -1 while a name is typed. The combo box itself keeps its
  // last entry while its text is edited.
  int selected_ = 0;
};

}  // namespace orv
