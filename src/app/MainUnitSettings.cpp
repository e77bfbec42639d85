// The settings panel beside the main window: built when it is first shown, placed against
// the window's right edge and following it, and the language switch it starts; the
// equalizer window it opens.
#include <QGuiApplication>

#include <algorithm>

#include "app/MainUnit.h"
#include "localization/Langunit.h"
#include "platform/Desktop.h"
#include "playback/ui/ControlStrip.h"
#include "playback/ui/CountdownUnit.h"
#include "playback/ui/ResultUnit.h"
#include "settings/ui/FileAssocUnit.h"

namespace orv {

void TORVMainForm::ActionSettingsExecute() {
  if (settings_form_ == nullptr) BuildSettingsForm();
  if (settings_form_->isVisible()) {
    settings_form_->hide();
  } else {
    // Placed first, so that it appears where it belongs.
    PlaceBesideMainWindow();
    settings_form_->show();
    if (!settings_embedded_) PlaceBesideMainWindow();
  }
  FitWindowSize();
}

void TORVMainForm::BuildSettingsForm() {
  SettingsPanelServices services = environment_.settings_services;
  services.window_opacity = environment_.opacity_supported;
  if (!services.show_equalizer) services.show_equalizer = [this] { ShowEqualizer(); };
  if (!services.open_url && environment_.desktop != nullptr) {
    services.open_url = [desktop = environment_.desktop](const std::string& url) {
      desktop->OpenUrl(url);
    };
  }
  if (!services.open_file_types && environment_.file_associations != nullptr) {
    services.open_file_types = [this](QWidget* owner) {
      TFileAssocForm form(*environment_.file_associations, options_.file_types, owner);
      form.FormCreate();
      form.exec();
    };
  }
  settings_embedded_ = environment_.embed_settings_panel ||
                       QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  // A window of its own without a frame, kept with the main window; where windows cannot be
  // placed, a part of the main window.
  settings_form_ = settings_embedded_ ? new TSettingsForm(options_, std::move(services), this)
                                      : new TSettingsForm(options_, std::move(services), this,
                                                          Qt::Tool | Qt::FramelessWindowHint);
  settings_form_->hide();
  settings_form_->SetVersions(ORV_VERSION, player_version_.value_or(""));
  settings_form_->language_changed = [this] { OnLanguageChanged(); };
  settings_form_->ApplyLanguage();
  settings_form_->LoadFromOptions();
  if (!settings_embedded_) {
    if (on_top_state_ && kPanelTakesOnTop) {
      settings_form_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    if (transparent_state_ && environment_.opacity_supported) {
      settings_form_->setWindowOpacity(kTranslucentOpacity);
    }
  }
}

void TORVMainForm::OnLanguageChanged() {
  TranslateMainWindow();
  if (settings_form_ != nullptr) settings_form_->ApplyLanguage();
  if (result_form_ != nullptr) result_form_->ApplyResultLanguage();
  if (environment_.countdown != nullptr) environment_.countdown->ApplyCountdownLanguage();
  if (eq_form_ != nullptr) eq_form_->ApplyLanguage();
}

void TORVMainForm::ShowEqualizer() {
  if (eq_form_ == nullptr) {
    std::string unreadable;
    eq_form_ =
        new TEQForm(options_, EqualizerPresets::Open(environment_.folders, &unreadable), this);
    eq_form_->show_message = [this](const QString& title, const QString& text) {
      ShowMessage(title, text);
    };
    eq_form_->ApplyLanguage();
    // The stored preset is selected first: choosing it must not move the stored gains.
    eq_form_->SelectPreset(options_.eq_preset);
    eq_form_->SetEQSettings(GetEQSettings(options_.eq_bands));
    ReportError(unreadable);
  }
  eq_form_->show();
  eq_form_->raise();
}

void TORVMainForm::ResolveDvdDrive() {
  std::vector<std::string> drives;
  if (environment_.settings_services.list_optical_drives) {
    drives = environment_.settings_services.list_optical_drives();
  }
  const int selected = SelectDVDDrive(drives, drives.empty() ? -1 : 0, options_.dvd_drive);
  options_.dvd_drive = GetDVDDrive(drives, selected);
}

void TORVMainForm::PlaceBesideMainWindow() {
  if (settings_form_ == nullptr) return;
  if (settings_embedded_) {
    settings_form_->move(kClientWidth, 0);
    return;
  }
  const QRect frame = frameGeometry();
  settings_form_->move(frame.left() + frame.width(), frame.top());
}

void TORVMainForm::FitWindowSize() {
  int width = kClientWidth;
  int height = playlist_visible_ ? kExpandedHeight : kCollapsedHeight;
  // The control strip, while it shows, goes below the designed window.
  if (!controlStrip->isHidden()) {
    controlStrip->move(0, height);
    height += TControlStrip::kHeight;
  }
  if (settings_embedded_ && settings_form_ != nullptr && settings_form_->isVisible()) {
    width += TSettingsForm::kClientWidth;
    height = std::max(height, static_cast<int>(TSettingsForm::kClientHeight));
  }
  setFixedSize(width, height);
}

}  // namespace orv
