// The main window as the hand-off receiver sees it.
#pragma once

#include "core/Handoff.h"
#include "playlist/Playlist.h"

namespace orv {

class TORVMainForm;

class MainWindowHandoff : public HandoffView {
 public:
  explicit MainWindowHandoff(TORVMainForm& window) : window_(window) {}

  std::optional<bool> OneInstanceOnly() const override;
  bool AutoStartCmdLine() const override;
  void BringToFront() override;
  bool Playing() const override;
  void Stop() override;
  bool IsPlaylistFile(const std::string& path) const override;
  void LoadPlaylist(const std::string& path) override;
  bool PlaylistVisible() const override;
  void TogglePlaylistPanel() override;
  void SetMediaFile(const std::string& path) override;
  void ClearPlaylist() override;
  void AddPlaylistFiles(std::span<const std::string> files) override;
  void ReportRefusedFiles() override;
  void SetStartPending() override;
  void Start() override;
  void ShowErrorBox(const std::string& text) override;

 private:
  TORVMainForm& window_;
  RefusedRows refused_;  // of the names added since the playlist was cleared
};

}  // namespace orv
