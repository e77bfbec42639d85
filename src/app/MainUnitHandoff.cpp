#include "app/MainUnitHandoff.h"

#include <QAction>

#include "app/MainUnit.h"
#include "playlist/PlaylistFiles.h"
#include "util/ui/Bytes.h"

namespace orv {

std::optional<bool> MainWindowHandoff::OneInstanceOnly() const {
  if (window_.CloseRequested()) return std::nullopt;
  return window_.options_.one_instance_only;
}

bool MainWindowHandoff::AutoStartCmdLine() const { return window_.options_.auto_start_cmd_line; }

void MainWindowHandoff::BringToFront() {
  // A window that is closing stays closed: shown again, it would keep the program running.
  if (window_.CloseRequested() || !window_.isVisible()) return;
  window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window_.show();
  window_.raise();
  window_.activateWindow();
}

bool MainWindowHandoff::Playing() const { return window_.Playing(); }

void MainWindowHandoff::Stop() { window_.ActionStop->trigger(); }

bool MainWindowHandoff::IsPlaylistFile(const std::string& path) const {
  return orv::IsPlaylistFile(path);
}

void MainWindowHandoff::LoadPlaylist(const std::string& path) { window_.LoadPlaylistFile(path); }

bool MainWindowHandoff::PlaylistVisible() const { return window_.PlaylistVisible(); }

void MainWindowHandoff::TogglePlaylistPanel() { window_.TogglePlaylistPanel(); }

void MainWindowHandoff::SetMediaFile(const std::string& path) {
  window_.SetMediaFile(FromBytes(path));
}

void MainWindowHandoff::ClearPlaylist() {
  refused_.TakeMessage();
  window_.EditPlaylist([this] { window_.playlist_.ClearPlaylist(); });
}

void MainWindowHandoff::AddPlaylistFiles(std::span<const std::string> files) {
  // Refused as rows dropped or chosen are: a playlist file could not hold them.
  std::vector<std::pair<std::string, std::string>> rows;
  rows.reserve(files.size());
  for (const std::string& file : files) {
    if (refused_.Admit(file, "")) rows.emplace_back(file, "");
  }
  // One change of the view for all rows: one per row makes a long list take minutes.
  window_.EditPlaylist([&] { window_.playlist_.AddPlaylistItems(std::move(rows)); });
}

void MainWindowHandoff::ReportRefusedFiles() {
  if (const std::string text = refused_.TakeMessage(); !text.empty()) ShowErrorBox(text);
}

void MainWindowHandoff::SetStartPending() { window_.control_.SetStartPending(true); }

void MainWindowHandoff::Start() {
  if (window_.CloseRequested() || !window_.isVisible()) return;
  window_.ActionStart->trigger();
}

void MainWindowHandoff::ShowErrorBox(const std::string& text) {
  window_.ShowErrorBox(FromBytes(text));
}

}  // namespace orv
